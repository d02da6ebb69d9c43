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
// - The setup the programs end up with is checked the same way, the user's own files included:
//   when fontconfig finds no font for English text with it, gives one that is not a regular file,
//   fails, or does not answer in time (a user's fonts.conf that rejects every font, is /dev/zero,
//   or names a FIFO as a font), the setup's system-fonts.conf is used instead, with
//   XDG_CONFIG_HOME pointed where no user's fontconfig file is, and the cause is said in one line.
// - XCOMPOSEFILE: C.UTF-8's Compose file when xkbcommon would find none for the locale
//   (lib/compose.mjs).

import { execFileSync } from "node:child_process";
import { statSync } from "node:fs";
import path from "node:path";

import { composeFallback, xdgComposeFile } from "./lib/compose.mjs";
import { SYSTEM_FONTS_CONF, SetupError, checkedSetup } from "./lib/emoji-setup.mjs";

// Longest one fontconfig check may take (a first run builds the cache of the user's own fonts),
// and all of them together: scripts/lib/environment.bash gives this helper 20 s.
const CHECK_TIMEOUT_MS = 8_000;
const CHECKS_DEADLINE = Date.now() + 15_000;
// The heap a check may use: fontconfig reading /dev/zero as a setup grows without end.
const CHECK_DATA_BYTES = 256 * 1024 * 1024;

const program = process.argv[2] ?? "dashboard";
const changes = [];
const warn = (line) => console.error(`${program}: ${line}`);

// Returns what keeps fontconfig from giving text with the environment `env`, as the end of a
// sentence starting "fontconfig ", or null when, within its time and memory limits, the font it
// gives for English text has English among its languages and is a regular file (not a FIFO a
// rule points at). The setup is not read here: fontconfig reads it, in a process of its own.
function fontsProblem(env) {
  let answer;
  try {
    answer = execFileSync(
      "prlimit",
      [`--data=${CHECK_DATA_BYTES}`, "--", "fc-match", "--format=%{file}\n%{lang}", ":lang=en"],
      {
        encoding: "utf8",
        env,
        stdio: ["ignore", "pipe", "ignore"],
        timeout: Math.max(1, Math.min(CHECK_TIMEOUT_MS, CHECKS_DEADLINE - Date.now())),
      },
    );
  } catch (error) {
    if (error.code === "ETIMEDOUT") return "did not answer in time";
    return `fails (${error.signal ?? (error.status === null ? error.code : `exit status ${error.status}`)})`;
  }
  const [file, languages = ""] = answer.split("\n");
  if (!languages.split("|").includes("en")) return "finds no font for English text";
  let facts;
  try {
    facts = statSync(file);
  } catch {
    facts = null;
  }
  return facts?.isFile() ? null : `gives ${JSON.stringify(file)}, not a regular file, for English text`;
}

// Returns why the user's FONTCONFIG_FILE `file` is not to be used, or null when it is: it must
// be an absolute path to a regular file with which fontconfig finds a font for English text (a
// setup of the emoji font alone has none).
function unusableReason(file) {
  if (!path.isAbsolute(file)) return "it is not an absolute path";
  let facts;
  try {
    facts = statSync(file);
  } catch (error) {
    return error.code === "ENOENT" ? "it does not exist" : `it cannot be read (${error.code})`;
  }
  if (!facts.isFile()) return "it is not a regular file";
  const problem = fontsProblem({ ...process.env, FONTCONFIG_FILE: file });
  return problem && `fontconfig ${problem} with it`;
}

// Returns the checked emoji setup of EMOJI_FONT_DIR (lib/emoji-setup.mjs), or null after saying
// why there is none.
function emojiSetup() {
  const dir = process.env.EMOJI_FONT_DIR ?? "";
  try {
    if (!path.isAbsolute(dir)) throw new SetupError(`EMOJI_FONT_DIR ${JSON.stringify(dir)} is not an absolute path`);
    return checkedSetup(dir);
  } catch (error) {
    if (!(error instanceof SetupError)) throw error;
    warn(`emoji with a variation selector will show as boxes: ${error.message}`);
    return null;
  }
}

// Pushes the changes that give the programs the emoji setup `setup` (or the system's setup when
// null) when fontconfig gives text with it, the user's own files included, and otherwise the
// setup without them, saying why in one line. That setup is used even when fontconfig gives no
// text with it either: it is never worse than the one it replaces.
function useSetup(setup) {
  const conf = setup?.conf ?? SYSTEM_FONTS_CONF;
  const problem = fontsProblem({ ...process.env, FONTCONFIG_FILE: conf });
  if (problem === null) {
    if (setup) changes.push(`FONTCONFIG_FILE=${conf}`);
    return;
  }
  const cause = `fontconfig ${problem} with your own font setup (~/.config/fontconfig)`;
  if (!setup) {
    warn(`${cause}, and without an emoji setup there is no setup to use instead: text may not show`);
    return;
  }
  const without = { FONTCONFIG_FILE: setup.systemConf, XDG_CONFIG_HOME: setup.noUserConfig };
  // fontconfig reads the deprecated ~/.fonts.conf from HOME whatever the setup says.
  const still = fontsProblem({ ...process.env, ...without });
  if (still === null) warn(`${cause}; it is left out, and the system's fonts are used`);
  else warn(`${cause}, and ${still} without it too (~/.fonts.conf is read all the same): text may not show`);
  changes.push(...Object.entries(without).map(([name, value]) => `${name}=${value}`));
  // xkbcommon reads the user's Compose file from XDG_CONFIG_HOME too: it is named to it directly.
  const userCompose = process.env.XCOMPOSEFILE ? null : xdgComposeFile(process.env);
  if (userCompose) changes.push(`XCOMPOSEFILE=${userCompose}`);
}

const own = process.env.FONTCONFIG_FILE ?? "";
const ownReason = own === "" || own === SYSTEM_FONTS_CONF ? "" : unusableReason(own);
if (ownReason !== null) {
  if (ownReason !== "") {
    warn(`FONTCONFIG_FILE=${JSON.stringify(own)} is not used: ${ownReason}; the system's font setup is used instead`);
    changes.push("FONTCONFIG_FILE");
  }
  useSetup(emojiSetup());
}

const compose = composeFallback(process.env);
if (compose) changes.push(`XCOMPOSEFILE=${compose}`);

// A value with a control character (a line break in XLOCALEDIR, say) is left out: the shell reads
// the changes a line each.
// eslint-disable-next-line no-control-regex
const printable = changes.filter((change) => !/[\u0000-\u001f]/.test(change));
process.stdout.write(printable.map((change) => `${change}\0`).join(""));
