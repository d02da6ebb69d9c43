// runtime-environment PROGRAM
//
// Prints the changes to the environment that the layout's runtime needs, for scripts/lib/
// environment.bash to apply: each as NAME=VALUE to set or NAME alone to unset, each ended by a
// NUL byte. What cannot be set up is said on standard error in one line starting "PROGRAM: ", and
// the runtime then goes on with what it has.
//
// - FONTCONFIG_FILE: the emoji setup of EMOJI_FONT_DIR (lib/emoji-setup.mjs), after its checks;
//   without it, emoji with a variation selector show as boxes. A FONTCONFIG_FILE of the user's
//   is kept when fontconfig finds a font with it, and the setup then stays out of the way; one
//   with which fontconfig finds no font (a missing file, an empty setup) would leave the window
//   with no text, so it is dropped with a warning.
// - XCOMPOSEFILE: C.UTF-8's Compose file when xkbcommon would find none for the locale
//   (lib/compose.mjs).

import { execFileSync } from "node:child_process";
import path from "node:path";

import { composeFallback } from "./lib/compose.mjs";
import { SYSTEM_FONTS_CONF, SetupError, checkedSetup } from "./lib/emoji-setup.mjs";

// Longest fontconfig may take to find a font with the user's setup (a first run builds its cache).
const FONTCONFIG_TIMEOUT_MS = 10_000;

const program = process.argv[2] ?? "dashboard";
const changes = [];
const warn = (line) => console.error(`${program}: ${line}`);

// Returns whether fontconfig finds any font for text with the setup in the file `conf`.
function findsFonts(conf) {
  try {
    const file = execFileSync("fc-match", ["--format=%{file}", "sans-serif"], {
      encoding: "utf8",
      env: { ...process.env, FONTCONFIG_FILE: conf },
      stdio: ["ignore", "pipe", "ignore"],
      timeout: FONTCONFIG_TIMEOUT_MS,
    });
    return file !== "";
  } catch {
    return false;
  }
}

const own = process.env.FONTCONFIG_FILE ?? "";
const ownIsSystem = own === "" || path.resolve(own) === SYSTEM_FONTS_CONF;
if (ownIsSystem || !findsFonts(own)) {
  if (!ownIsSystem) {
    warn(`fontconfig finds no font with FONTCONFIG_FILE=${JSON.stringify(own)}; the system's font setup is used`);
    changes.push("FONTCONFIG_FILE");
  }
  const dir = process.env.EMOJI_FONT_DIR ?? "";
  try {
    if (!path.isAbsolute(dir)) throw new SetupError(`EMOJI_FONT_DIR ${JSON.stringify(dir)} is not an absolute path`);
    changes.push(`FONTCONFIG_FILE=${checkedSetup(dir).conf}`);
  } catch (error) {
    if (!(error instanceof SetupError)) throw error;
    warn(`emoji with a variation selector will show as boxes: ${error.message}`);
  }
}

const compose = composeFallback(process.env);
if (compose) changes.push(`XCOMPOSEFILE=${compose}`);

// A value with a control character (a line break in XLOCALEDIR, say) is left out: the shell reads
// the changes a line each.
// eslint-disable-next-line no-control-regex
const printable = changes.filter((change) => !/[\u0000-\u001f]/.test(change));
process.stdout.write(printable.map((change) => `${change}\0`).join(""));
