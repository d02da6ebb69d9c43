// runtime-environment PROGRAM
//
// Prints the changes to the environment that the layout's runtime needs, for scripts/lib/
// environment.bash to apply: each as NAME=VALUE to set or NAME alone to unset, each ended by a
// NUL byte. What cannot be set up is said on standard error in one line starting "PROGRAM: ", and
// the runtime then goes on with what it has.
//
// - FONTCONFIG_FILE: the emoji setup of EMOJI_FONT_DIR (lib/emoji-setup.mjs), after its checks;
//   without it, emoji with a variation selector show as boxes. The setup includes the system's
//   fontconfig setup, and with it each user's own (~/.config/fontconfig). A FONTCONFIG_FILE that
//   the user set in its place is kept as it is, without the setup, when it is an absolute path
//   to a regular file with which fontconfig finds a font for English text; any other (missing,
//   relative, a FIFO, a setup without such fonts) could leave the window with no text, so it is
//   dropped with a warning.
// - XCOMPOSEFILE: C.UTF-8's Compose file when xkbcommon would find none for the locale
//   (lib/compose.mjs).

import { execFileSync } from "node:child_process";
import { statSync } from "node:fs";
import path from "node:path";

import { composeFallback } from "./lib/compose.mjs";
import { SYSTEM_FONTS_CONF, SetupError, checkedSetup } from "./lib/emoji-setup.mjs";

// Longest fontconfig may take to find a font with the user's setup (a first run builds its cache).
const FONTCONFIG_TIMEOUT_MS = 10_000;

const program = process.argv[2] ?? "dashboard";
const changes = [];
const warn = (line) => console.error(`${program}: ${line}`);

// Returns why the user's FONTCONFIG_FILE `file` is not to be used, or null when it is: it must
// be an absolute path to a regular file with which fontconfig finds a font for English text (a
// setup of the emoji font alone has none). It is not read here: fontconfig reads it, under a
// time limit.
function unusableReason(file) {
  if (!path.isAbsolute(file)) return "it is not an absolute path";
  let facts;
  try {
    facts = statSync(file);
  } catch (error) {
    return error.code === "ENOENT" ? "it does not exist" : `it cannot be read (${error.code})`;
  }
  if (!facts.isFile()) return "it is not a regular file";
  try {
    const fonts = execFileSync("fc-list", ["--format=%{file}\n", ":lang=en"], {
      encoding: "utf8",
      env: { ...process.env, FONTCONFIG_FILE: file },
      stdio: ["ignore", "pipe", "ignore"],
      timeout: FONTCONFIG_TIMEOUT_MS,
    });
    return fonts === "" ? "fontconfig finds no font for English text with it" : null;
  } catch (error) {
    return error.signal ? "fontconfig did not answer in time with it" : "fontconfig cannot read it";
  }
}

const own = process.env.FONTCONFIG_FILE ?? "";
const ownReason = own === "" || own === SYSTEM_FONTS_CONF ? "" : unusableReason(own);
if (ownReason !== null) {
  if (ownReason !== "") {
    warn(`FONTCONFIG_FILE=${JSON.stringify(own)} is not used: ${ownReason}; the system's font setup is used instead`);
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
