// What the scripts give the layout's runtime: the checked emoji setup as FONTCONFIG_FILE, a
// FONTCONFIG_FILE of the user's kept only when fontconfig finds fonts with it, the setup without
// the user's own fontconfig files when fontconfig gives no text with them, and a Compose file for
// a locale that has none; each fault said in one line.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
  chmodSync,
  chownSync,
  copyFileSync,
  symlinkSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { checkedSetup, makeSetup, systemEmojiFont } from "../lib/emoji-setup.mjs";
import { ROOT, lines, scratchDir } from "./helpers.mjs";

const HELPER = path.join(ROOT, "layout_tools/runtime-environment.mjs");
const SYSTEM_COMPOSE = "/usr/share/X11/locale/en_US.UTF-8/Compose";
// The user the package's setup is read by: not root, who made it.
const OTHER_USER = 65534;

// Runs the helper with the environment `env` alone (and PATH), and returns { changes, warnings }:
// what it prints, change by change, and its lines on standard error.
function runHelper(env) {
  const run = spawnSync("node", [HELPER, "render-dashboard"], {
    encoding: "utf8",
    env: { PATH: process.env.PATH, ...env },
    timeout: 30_000,
  });
  assert.equal(run.status, 0, run.stderr);
  return { changes: run.stdout.split("\0").filter(Boolean), warnings: lines(run.stderr) };
}

test("the emoji setup is given to fontconfig, and a FONTCONFIG_FILE of the user's only when it gives text", async (t) => {
  const dir = scratchDir(t);
  const setup = path.join(dir, "emoji-font");
  const conf = makeSetup(setup, systemEmojiFont());
  const own = path.join(dir, "own-fonts.conf");
  copyFileSync("/etc/fonts/fonts.conf", own);
  const empty = path.join(dir, "empty.conf");
  writeFileSync(empty, "<fontconfig/>\n");
  const emojiOnly = path.join(setup, "emoji.conf");
  const fifo = path.join(dir, "fifo.conf");
  execFileSync("mkfifo", [fifo]);
  const base = { EMOJI_FONT_DIR: setup, LANG: "C.UTF-8", HOME: dir };
  const dropped = (file, reason) =>
    `render-dashboard: FONTCONFIG_FILE=${JSON.stringify(file)} is not used: ${reason}; the system's font setup is used instead`;
  const { systemConf, noUserConfig } = checkedSetup(setup);
  const withoutUser = [`FONTCONFIG_FILE=${systemConf}`, `XDG_CONFIG_HOME=${noUserConfig}`];
  // Returns a home holding `files` ({ path in it: text, or [a path to link to] }).
  const homeWith = (name, files) => {
    for (const [file, content] of Object.entries(files)) {
      const full = path.join(dir, name, file);
      mkdirSync(path.dirname(full), { recursive: true });
      if (Array.isArray(content)) symlinkSync(content[0], full);
      else writeFileSync(full, content);
    }
    return path.join(dir, name);
  };
  const userConf = (rules) => ({ ".config/fontconfig/fonts.conf": `<fontconfig>${rules}</fontconfig>\n` });
  const rejectAll = userConf("<selectfont><rejectfont><glob>/usr/share/fonts/*</glob></rejectfont></selectfont>");
  const rejecting = homeWith("rejecting", rejectAll);
  // An fc-match that fails whatever it is asked.
  const failingBin = path.join(dir, "failing-bin");
  mkdirSync(failingBin);
  writeFileSync(path.join(failingBin, "fc-match"), "#!/bin/sh\nexit 1\n", { mode: 0o755 });
  const leftOut = (cause) =>
    `render-dashboard: fontconfig ${cause} with your own font setup (~/.config/fontconfig); it is left out, and the system's fonts are used`;
  // [name, environment, changes, warnings]
  const cases = [
    [
      "a harmless rule of the user's",
      { HOME: homeWith("harmless", userConf('<match><edit name="hinting"><bool>false</bool></edit></match>')) },
      [`FONTCONFIG_FILE=${conf}`],
      [],
    ],
    [
      "a rule of the user's that rejects every font",
      { HOME: rejecting },
      withoutUser,
      [leftOut("finds no font for English text")],
    ],
    [
      "/dev/zero as the user's fonts.conf",
      { HOME: homeWith("zero", { ".config/fontconfig/fonts.conf": ["/dev/zero"] }) },
      withoutUser,
      [leftOut("did not answer in time")],
    ],
    [
      "a user's fonts.conf under XDG_CONFIG_HOME",
      { XDG_CONFIG_HOME: path.join(rejecting, ".config") },
      withoutUser,
      [leftOut("finds no font for English text")],
    ],
    [
      "a Compose file of the user's beside a fonts.conf left out",
      { HOME: homeWith("compose", { ...rejectAll, ".config/XCompose": "" }) },
      [...withoutUser, `XCOMPOSEFILE=${path.join(dir, "compose/.config/XCompose")}`],
      [leftOut("finds no font for English text")],
    ],
    [
      "a user's fonts.conf that rejects every font, and no emoji setup",
      { HOME: rejecting, EMOJI_FONT_DIR: path.join(dir, "nowhere") },
      [],
      [
        `render-dashboard: emoji with a variation selector will show as boxes: ${path.join(dir, "nowhere")} does not exist`,
        "render-dashboard: fontconfig finds no font for English text with your own font setup (~/.config/fontconfig), and without an emoji setup there is no setup to use instead: text may not show",
      ],
    ],
    [
      "a fontconfig that fails",
      { PATH: `${failingBin}:${process.env.PATH}` },
      withoutUser,
      [
        "render-dashboard: fontconfig fails (exit status 1) with your own font setup (~/.config/fontconfig), and fails (exit status 1) without it too (~/.fonts.conf is read all the same): text may not show",
      ],
    ],
    [
      "/dev/zero as the deprecated ~/.fonts.conf, which no setup leaves out",
      { HOME: homeWith("old-zero", { ".fonts.conf": ["/dev/zero"] }) },
      withoutUser,
      [
        "render-dashboard: fontconfig did not answer in time with your own font setup (~/.config/fontconfig), and did not answer in time without it too (~/.fonts.conf is read all the same): text may not show",
      ],
    ],
    ["no FONTCONFIG_FILE", {}, [`FONTCONFIG_FILE=${conf}`], []],
    ["HOME unset", { HOME: undefined }, [`FONTCONFIG_FILE=${conf}`], []],
    ["the system's own", { FONTCONFIG_FILE: "/etc/fonts/fonts.conf" }, [`FONTCONFIG_FILE=${conf}`], []],
    ["a setup of the user's that has fonts", { FONTCONFIG_FILE: own }, [], []],
    [
      "a missing file",
      { FONTCONFIG_FILE: path.join(dir, "missing.conf") },
      ["FONTCONFIG_FILE", `FONTCONFIG_FILE=${conf}`],
      [dropped(path.join(dir, "missing.conf"), "it does not exist")],
    ],
    [
      "a relative name",
      { FONTCONFIG_FILE: "fonts.conf" },
      ["FONTCONFIG_FILE", `FONTCONFIG_FILE=${conf}`],
      [dropped("fonts.conf", "it is not an absolute path")],
    ],
    [
      "a setup without fonts",
      { FONTCONFIG_FILE: empty },
      ["FONTCONFIG_FILE", `FONTCONFIG_FILE=${conf}`],
      [dropped(empty, "fontconfig finds no font for English text with it")],
    ],
    [
      "a setup of the emoji font alone",
      { FONTCONFIG_FILE: emojiOnly },
      ["FONTCONFIG_FILE", `FONTCONFIG_FILE=${conf}`],
      [dropped(emojiOnly, "fontconfig finds no font for English text with it")],
    ],
    [
      "a FIFO",
      { FONTCONFIG_FILE: fifo },
      ["FONTCONFIG_FILE", `FONTCONFIG_FILE=${conf}`],
      [dropped(fifo, "it is not a regular file")],
    ],
    [
      "no emoji setup",
      { EMOJI_FONT_DIR: path.join(dir, "nowhere") },
      [],
      [
        `render-dashboard: emoji with a variation selector will show as boxes: ${path.join(dir, "nowhere")} does not exist`,
      ],
    ],
    [
      "an emoji setup named by a relative path",
      { EMOJI_FONT_DIR: "emoji-font" },
      [],
      [
        'render-dashboard: emoji with a variation selector will show as boxes: EMOJI_FONT_DIR "emoji-font" is not an absolute path',
      ],
    ],
    [
      "neither a usable FONTCONFIG_FILE nor a setup",
      { FONTCONFIG_FILE: empty, EMOJI_FONT_DIR: path.join(dir, "nowhere") },
      ["FONTCONFIG_FILE"],
      [
        dropped(empty, "fontconfig finds no font for English text with it"),
        `render-dashboard: emoji with a variation selector will show as boxes: ${path.join(dir, "nowhere")} does not exist`,
      ],
    ],
  ];
  for (const [name, env, changes, warnings] of cases) {
    await t.test(name, () => {
      const merged = Object.fromEntries(Object.entries({ ...base, ...env }).filter(([, value]) => value !== undefined));
      assert.deepEqual(runHelper(merged), { changes, warnings });
    });
  }
});

// Runs `command` with `args` as OTHER_USER, with the environment `env` alone (and PATH).
function asOtherUser(command, args, env) {
  const ids = [`--reuid=${OTHER_USER}`, `--regid=${OTHER_USER}`, "--clear-groups"];
  return spawnSync("setpriv", [...ids, command, ...args], {
    encoding: "utf8",
    env: { PATH: process.env.PATH, ...env },
    timeout: 30_000,
  });
}

// Returns the files of fontconfig's cache folder in `home` that name `text`.
function userCachesNaming(home, text) {
  const dir = path.join(home, ".cache/fontconfig");
  if (!existsSync(dir)) return [];
  return readdirSync(dir).filter((name) => readFileSync(path.join(dir, name)).includes(text));
}

test(
  "a user other than root is given root's setup and caches none of it, and a part it cannot read is one line",
  { skip: process.getuid() !== 0 && "it takes root to make a setup and read it as another user" },
  async (t) => {
    const dir = scratchDir(t);
    chmodSync(dir, 0o755);
    const setup = path.join(dir, "emoji-font");
    const conf = makeSetup(setup, systemEmojiFont());
    const home = path.join(dir, "home");
    mkdirSync(home);
    chownSync(home, OTHER_USER, OTHER_USER);
    const env = { EMOJI_FONT_DIR: setup, HOME: home, LANG: "C.UTF-8" };
    const runAsOtherUser = () => {
      const run = asOtherUser(process.execPath, [HELPER, "render-dashboard"], env);
      return { status: run.status, changes: run.stdout.split("\0").filter(Boolean), warnings: lines(run.stderr) };
    };

    await t.test("the setup as the package makes it", () => {
      assert.deepEqual(runAsOtherUser(), { status: 0, changes: [`FONTCONFIG_FILE=${conf}`], warnings: [] });
      const match = asOtherUser("fc-match", ["--format=%{file}", "Noto Color Emoji"], {
        ...env,
        FONTCONFIG_FILE: conf,
      });
      assert.equal(match.stdout, path.join(setup, "fonts/emoji.ttf"), match.stderr);
      assert.deepEqual(userCachesNaming(home, setup), [], "fontconfig cached the setup in the user's home");
    });
    const refused = (reason) => `render-dashboard: emoji with a variation selector will show as boxes: ${reason}`;
    // [part of the setup, a mode that the other user cannot read it with, the warning]
    const cases = [
      ["fonts", 0o711, refused(`${path.join(setup, "fonts")} cannot be read (EACCES)`)],
      ["fonts/emoji.ttf", 0o600, refused(`${path.join(setup, "fonts/emoji.ttf")} cannot be read (permission denied)`)],
      ["manifest.json", 0o600, refused(`${path.join(setup, "manifest.json")} cannot be read (permission denied)`)],
    ];
    for (const [part, mode, warning] of cases) {
      await t.test(`${part} of mode ${mode.toString(8)}`, () => {
        const file = path.join(setup, part);
        const before = statSync(file).mode;
        chmodSync(file, mode);
        try {
          assert.deepEqual(runAsOtherUser(), { status: 0, changes: [], warnings: [warning] });
        } finally {
          chmodSync(file, before);
        }
      });
    }
  },
);

test("nothing is written in HOME, in the cache folder or in the working folder", async (t) => {
  const dir = scratchDir(t);
  const setup = path.join(dir, "emoji-font");
  const conf = makeSetup(setup, systemEmojiFont());
  // [name, the shell's assignments of HOME and XDG_CACHE_HOME; the working folder holds h and h\xff]
  const cases = [
    ["a HOME that is not UTF-8", `HOME="$PWD/h"$'\\xff'`],
    ["a relative XDG_CACHE_HOME", `HOME="$PWD/h" XDG_CACHE_HOME=cache`],
  ];
  for (const [name, assignments] of cases) {
    await t.test(name, () => {
      const cwd = path.join(dir, name.replace(/\W+/g, "-"));
      mkdirSync(cwd);
      const script = `mkdir h h$'\\xff' && ${assignments} exec "$0" "$@"`;
      const run = spawnSync("bash", ["-c", script, process.execPath, HELPER, "render-dashboard"], {
        cwd,
        encoding: "utf8",
        env: { PATH: process.env.PATH, EMOJI_FONT_DIR: setup, LANG: "C.UTF-8" },
        // No socket on standard input, which bash would take for a remote shell's and read ~/.bashrc.
        stdio: ["ignore", "pipe", "pipe"],
        timeout: 30_000,
      });
      assert.deepEqual(
        { status: run.status, stdout: run.stdout, stderr: run.stderr },
        { status: 0, stdout: `FONTCONFIG_FILE=${conf}\0`, stderr: "" },
      );
      const names = (folder) => readdirSync(folder, { encoding: "buffer" }).map((entry) => entry.toString("hex"));
      assert.deepEqual(names(cwd).sort(), ["68", "68ff"], "the working folder holds more than it did");
      assert.deepEqual(names(path.join(cwd, "h")), []);
      assert.deepEqual(names(Buffer.from(`${cwd}/h\xff`, "latin1")), []);
    });
  }
});

test("a locale without a Compose file gets C.UTF-8's, and one with its own keeps it", async (t) => {
  const dir = scratchDir(t);
  // A locale folder of the test's own: an alias to a locale that has a Compose file, and one to
  // a locale that has none.
  const localeDir = path.join(dir, "locale");
  mkdirSync(path.join(localeDir, "own"), { recursive: true });
  writeFileSync(path.join(localeDir, "own/Compose"), "");
  writeFileSync(path.join(localeDir, "en_US.UTF-8"), "");
  writeFileSync(path.join(localeDir, "locale.alias"), "# aliases\nxx_XX:\t\town.UTF-8\nyy_YY\t\tnone.UTF-8\n");
  writeFileSync(path.join(localeDir, "compose.dir"), "# files\nown/Compose\t\town.UTF-8\nen_US.UTF-8\t\tC.UTF-8\n");
  const home = path.join(dir, "home");
  const withXCompose = path.join(dir, "with-xcompose");
  mkdirSync(home);
  mkdirSync(withXCompose);
  writeFileSync(path.join(withXCompose, ".XCompose"), "");
  const fallback = (file) => [`XCOMPOSEFILE=${file}`];
  // [name, environment, changes]
  const cases = [
    ["LANG=zz_ZZ.UTF-8", { LANG: "zz_ZZ.UTF-8" }, fallback(SYSTEM_COMPOSE)],
    ["LC_ALL before LANG", { LC_ALL: "zz_ZZ.UTF-8", LANG: "de_DE.UTF-8" }, fallback(SYSTEM_COMPOSE)],
    ["LC_CTYPE before LANG", { LC_CTYPE: "de_DE.UTF-8", LANG: "zz_ZZ.UTF-8" }, []],
    ["LANG=de_DE.UTF-8", { LANG: "de_DE.UTF-8" }, []],
    ["LANG=C.UTF-8", { LANG: "C.UTF-8" }, []],
    ["no locale at all", {}, []],
    ["an XCOMPOSEFILE of the user's", { LANG: "zz_ZZ.UTF-8", XCOMPOSEFILE: "/nowhere" }, []],
    ["a ~/.XCompose of the user's", { LANG: "zz_ZZ.UTF-8", HOME: withXCompose }, []],
    ["an alias to a locale with one", { LANG: "xx_XX", XLOCALEDIR: localeDir }, []],
    [
      "an alias to a locale without",
      { LANG: "yy_YY", XLOCALEDIR: localeDir },
      fallback(path.join(localeDir, "en_US.UTF-8")),
    ],
  ];
  for (const [name, env, changes] of cases) {
    await t.test(name, () => {
      const result = runHelper({ HOME: home, EMOJI_FONT_DIR: "/nowhere", ...env });
      assert.deepEqual(
        result.changes.filter((change) => change.startsWith("XCOMPOSEFILE")),
        changes,
      );
    });
  }
});
