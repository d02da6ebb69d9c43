// The emoji setup: made once, used by fontconfig in the original's place without writing a
// cache anywhere else, refused with its reason when anything in it or above it was changed or
// could be by another user, and never made from a font it cannot read within bounds.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
  appendFileSync,
  chmodSync,
  chownSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  symlinkSync,
  truncateSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { MAX_FONT_BYTES, SetupError, checkedSetup, makeSetup, systemEmojiFont } from "./emoji-setup.mjs";
import { ROOT, scratchDir } from "../tests/helpers.mjs";

const MAKER = path.join(ROOT, "layout_tools/make-emoji-font.mjs");
const EMOJI_FONT = systemEmojiFont();
// A user id that is neither root nor the one running the tests.
const OTHER_USER = process.getuid() + 4242;

// Returns what fontconfig answers in `format` for `family` with the setup file `conf`, its own
// per-user cache in `cacheHome`.
function fontconfigWith(conf, cacheHome, format, family) {
  return execFileSync("fc-match", [`--format=${format}`, family], {
    encoding: "utf8",
    env: { ...process.env, FONTCONFIG_FILE: conf, XDG_CACHE_HOME: cacheHome },
  });
}

// Returns the names of fontconfig's system cache files that mention `text`.
function systemCachesNaming(text) {
  const dir = "/var/cache/fontconfig";
  if (!existsSync(dir)) return [];
  return readdirSync(dir).filter((name) => readFileSync(path.join(dir, name)).includes(text));
}

test("the setup puts the copy in the original's place, and no one's cache but its own holds it", (t) => {
  const dir = scratchDir(t);
  // A folder name that XML must escape, and that no XML comment may hold.
  const setup = path.join(dir, "odd -- & <name>", "emoji-font");
  const conf = makeSetup(setup, EMOJI_FONT);
  const real = path.dirname(conf);
  assert.deepEqual(checkedSetup(setup), {
    conf,
    systemConf: path.join(real, "system-fonts.conf"),
    noUserConfig: path.join(real, "no-user-config"),
    source: EMOJI_FONT,
  });
  const cacheHome = path.join(dir, "user-cache");
  assert.equal(
    fontconfigWith(conf, cacheHome, "%{file}", "Noto Color Emoji"),
    path.join(setup, "fonts/emoji.ttf"),
    "fontconfig does not give the copy for the colour emoji family",
  );
  assert.match(fontconfigWith(conf, cacheHome, "%{charset}", "Noto Color Emoji"), /\bfe0f\b/);
  const files = execFileSync("fc-list", ["--format=%{file}\n"], {
    encoding: "utf8",
    env: { ...process.env, FONTCONFIG_FILE: conf, XDG_CACHE_HOME: cacheHome },
  });
  assert.equal(files.split("\n").includes(EMOJI_FONT), false, "the original is still listed");
  assert.ok(files.split("\n").length > 10, "the system's fonts are not there");
  assert.equal(existsSync(path.join(cacheHome, "fontconfig")), false, "fontconfig wrote a cache of the user's");
  assert.deepEqual(systemCachesNaming(setup), [], "fontconfig wrote a system cache of the setup");
});

test("the setup without the user's own files gives the copy and the system's fonts, and reads no file of the user's", (t) => {
  const dir = scratchDir(t);
  const setup = path.join(dir, "emoji-font");
  makeSetup(setup, EMOJI_FONT);
  const { systemConf, noUserConfig } = checkedSetup(setup);
  // A user's fonts.conf that fontconfig reads for ever and one that rejects every font: either
  // read, fontconfig would not answer, or answer no system font.
  const home = path.join(dir, "home");
  mkdirSync(path.join(home, ".config/fontconfig/conf.d"), { recursive: true });
  symlinkSync("/dev/zero", path.join(home, ".config/fontconfig/fonts.conf"));
  writeFileSync(
    path.join(home, ".config/fontconfig/conf.d/10-reject.conf"),
    "<fontconfig><selectfont><rejectfont><glob>/*</glob></rejectfont></selectfont></fontconfig>\n",
  );
  const ask = (pattern) =>
    execFileSync("fc-match", ["--format=%{file}", pattern], {
      encoding: "utf8",
      env: { ...process.env, HOME: home, FONTCONFIG_FILE: systemConf, XDG_CONFIG_HOME: noUserConfig },
      timeout: 10_000,
    });
  assert.equal(ask("Noto Color Emoji"), path.join(setup, "fonts/emoji.ttf"));
  assert.match(ask(":lang=en"), /^\/usr\/(local\/)?share\/fonts\//);
});

// Makes a setup two folders down in a new folder of `dir` from `source`, and returns its path.
function freshSetup(dir, name, source = EMOJI_FONT) {
  const setup = path.join(dir, name, "state", "emoji-font");
  makeSetup(setup, source);
  return setup;
}

test("a setup that was changed, or that another user could change, is refused with the reason", async (t) => {
  const dir = scratchDir(t);
  const ownFont = path.join(dir, "own-emoji.ttf");
  copyFileSync(EMOJI_FONT, ownFont);
  // [name, what is done to the setup in `setup` (made from `ownFont`), reason]
  const cases = [
    [
      "the copy cut short",
      (setup) => truncateSync(path.join(setup, "fonts/emoji.ttf"), 4096),
      /emoji\.ttf is not the copy that/,
    ],
    [
      "one byte of the copy changed",
      (setup) => {
        const font = path.join(setup, "fonts/emoji.ttf");
        const bytes = readFileSync(font);
        bytes[bytes.length - 1] ^= 1;
        writeFileSync(font, bytes);
      },
      /emoji\.ttf is not the copy that/,
    ],
    [
      "fonts.conf cut short",
      (setup) => truncateSync(path.join(setup, "fonts.conf"), 40),
      /fonts\.conf is not the file the setup writes/,
    ],
    [
      "a rule added to emoji.conf",
      (setup) => appendFileSync(path.join(setup, "emoji.conf"), "<!-- -->"),
      /emoji\.conf is not the file the setup writes/,
    ],
    [
      "a rule added to system-fonts.conf",
      (setup) => appendFileSync(path.join(setup, "system-fonts.conf"), "<!-- -->"),
      /system-fonts\.conf is not the file the setup writes/,
    ],
    ["no manifest", (setup) => rmSync(path.join(setup, "manifest.json")), /manifest\.json does not exist/],
    [
      "a manifest that is not JSON",
      (setup) => writeFileSync(path.join(setup, "manifest.json"), "{"),
      /is not the manifest of a setup/,
    ],
    [
      "a manifest of an older format",
      (setup) => {
        const file = path.join(setup, "manifest.json");
        writeFileSync(file, JSON.stringify({ ...JSON.parse(readFileSync(file)), format: 1 }));
      },
      /is of another format than 3/,
    ],
    [
      "the copy replaced by a FIFO",
      (setup) => {
        rmSync(path.join(setup, "fonts/emoji.ttf"));
        execFileSync("mkfifo", [path.join(setup, "fonts/emoji.ttf")]);
      },
      /emoji\.ttf is not a regular file/,
    ],
    [
      "the copy replaced by a link to /dev/zero",
      (setup) => {
        rmSync(path.join(setup, "fonts/emoji.ttf"));
        symlinkSync("/dev/zero", path.join(setup, "fonts/emoji.ttf"));
      },
      /emoji\.ttf is a symbolic link/,
    ],
    [
      "the copy grown past the limit",
      (setup) => truncateSync(path.join(setup, "fonts/emoji.ttf"), MAX_FONT_BYTES + 1),
      new RegExp(`emoji\\.ttf is larger than ${MAX_FONT_BYTES} bytes`),
    ],
    ["the cache folder missing", (setup) => rmSync(path.join(setup, "cache"), { recursive: true }), /cache is missing/],
    [
      "the setup's folder writable by its group",
      (setup) => chmodSync(setup, 0o775),
      /emoji-font can be changed by other users/,
    ],
    [
      "the fonts folder writable by all, even with the sticky bit",
      (setup) => chmodSync(path.join(setup, "fonts"), 0o1777),
      /fonts can be changed by other users/,
    ],
    [
      "another font beside the copy",
      (setup) => copyFileSync(path.join(setup, "fonts/emoji.ttf"), path.join(setup, "fonts/other.ttf")),
      /fonts holds other files than emoji\.ttf/,
    ],
    [
      "fonts.conf writable by all",
      (setup) => chmodSync(path.join(setup, "fonts.conf"), 0o646),
      /fonts\.conf can be changed by other users/,
    ],
    [
      "a folder above it writable by all, without the sticky bit",
      (setup) => chmodSync(path.dirname(setup), 0o777),
      /state can be changed by other users/,
    ],
    [
      "a folder two above it writable by all, without the sticky bit",
      (setup) => chmodSync(path.dirname(path.dirname(setup)), 0o777),
      /case-\d+ can be changed by other users/,
    ],
    [
      "the copy belonging to another user",
      (setup) => chownSync(path.join(setup, "fonts/emoji.ttf"), OTHER_USER, OTHER_USER),
      new RegExp(`emoji\\.ttf belongs to another user \\(uid ${OTHER_USER}\\)`),
    ],
    [
      "the original font touched since",
      () => utimesSync(ownFont, new Date(), new Date(Date.now() - 3600_000)),
      /own-emoji\.ttf has changed since the setup was made from it/,
    ],
    [
      "the original font gone",
      () => rmSync(ownFont),
      /own-emoji\.ttf, which the setup was made from, cannot be read \(ENOENT\)/,
    ],
  ];
  for (const [i, [name, damage, reason]] of cases.entries()) {
    await t.test(name, () => {
      copyFileSync(EMOJI_FONT, ownFont);
      const setup = freshSetup(dir, `case-${i}`, ownFont);
      checkedSetup(setup);
      damage(setup);
      assert.throws(
        () => checkedSetup(setup),
        (error) => error instanceof SetupError && reason.test(error.message),
      );
    });
  }

  await t.test("a folder above it writable by all, with the sticky bit, as /tmp is", () => {
    const setup = freshSetup(dir, "sticky");
    chmodSync(path.dirname(setup), 0o1777);
    assert.equal(checkedSetup(setup).source, EMOJI_FONT);
  });
  await t.test("a folder that is not there", () => {
    assert.throws(() => checkedSetup(path.join(dir, "nowhere")), {
      message: `${path.join(dir, "nowhere")} does not exist`,
    });
  });
});

test("a font that cannot be read within bounds or copied, or a folder that cannot be made, is refused at once", async (t) => {
  const dir = scratchDir(t);
  const at = (name) => path.join(dir, name);
  execFileSync("mkfifo", [at("fifo")]);
  writeFileSync(at("huge.ttf"), "");
  truncateSync(at("huge.ttf"), MAX_FONT_BYTES + 1);
  writeFileSync(at("cut.ttf"), readFileSync(EMOJI_FONT).subarray(0, 5000));
  mkdirSync(at("folder"));
  // [name, font, reason]
  const cases = [
    ["a FIFO, with no writer", at("fifo"), `${at("fifo")} is not a regular file`],
    ["/dev/zero", "/dev/zero", "/dev/zero is not a regular file"],
    ["a folder", at("folder"), `${at("folder")} is not a regular file`],
    ["a file past the limit", at("huge.ttf"), `${at("huge.ttf")} is larger than ${MAX_FONT_BYTES} bytes`],
    ["a font cut short", at("cut.ttf"), `cannot copy ${at("cut.ttf")}: its "CBDT" table ends past the file`],
    ["a missing font", at("missing.ttf"), `${at("missing.ttf")} does not exist`],
    ["a font whose path is not plain text", at("line\nbreak.ttf"), /must be an absolute path of printable UTF-8/],
  ];
  for (const [name, font, reason] of cases) {
    await t.test(name, () => {
      const setup = at(`setup-${name.replace(/\W+/g, "-")}`);
      assert.throws(() => makeSetup(setup, font), { name: "Error", message: reason });
      assert.equal(existsSync(setup), false, "a setup was written");
      assert.equal(existsSync(`${setup}.new`), false, "a draft was left");
    });
  }
  await t.test("a folder that cannot be made, in one that exists", () => {
    const setup = "/proc/dashboard-test/emoji-font";
    assert.throws(() => makeSetup(setup, EMOJI_FONT), {
      name: "Error",
      message: `cannot make the folder of ${setup} (ENOENT)`,
    });
  });
  await t.test("folders above it made where they are missing", () => {
    const setup = at("one/two/emoji-font");
    makeSetup(setup, EMOJI_FONT);
    assert.equal(checkedSetup(setup).source, EMOJI_FONT);
  });
});

test("make-emoji-font keeps a good setup, remakes a damaged one whole, and touches no other name", (t) => {
  const dir = scratchDir(t);
  const setup = path.join(dir, "emoji-font");
  // Names a pattern would catch: each must stay as it is.
  const neighbours = ["emoji-font-other", "emoji-font.keep", "emoji-fonts"];
  for (const name of neighbours) mkdirSync(path.join(dir, name));
  // What an interrupted run leaves: the next run starts its draft anew.
  mkdirSync(path.join(`${setup}.new`, "fonts"), { recursive: true });
  writeFileSync(path.join(`${setup}.new`, "fonts/stale.ttf"), "stale");

  const make = () => spawnSync("node", [MAKER, setup], { encoding: "utf8" });
  const first = make();
  assert.equal(first.status, 0, first.stderr);
  assert.equal(first.stdout + first.stderr, "");
  const made = statSync(path.join(setup, "manifest.json")).mtimeMs;
  assert.equal(make().status, 0);
  assert.equal(statSync(path.join(setup, "manifest.json")).mtimeMs, made, "a good setup was made again");

  truncateSync(path.join(setup, "fonts/emoji.ttf"), 100);
  const again = make();
  assert.equal(again.status, 0, again.stderr);
  assert.equal(checkedSetup(setup).source, EMOJI_FONT);
  assert.deepEqual(readdirSync(path.join(setup, "fonts")), ["emoji.ttf"]);
  assert.deepEqual(readdirSync(dir).sort(), ["emoji-font", ...neighbours].sort());

  // A good setup made from another font than the one asked for is made again from that one.
  const otherFont = path.join(dir, "other-emoji.ttf");
  copyFileSync(EMOJI_FONT, otherFont);
  const fromOther = spawnSync("node", [MAKER, setup, otherFont], { encoding: "utf8" });
  assert.equal(fromOther.status, 0, fromOther.stderr);
  assert.equal(checkedSetup(setup).source, otherFont);

  const refused = spawnSync("node", [MAKER, setup, path.join(dir, "missing.ttf")], { encoding: "utf8" });
  assert.equal(refused.status, 1);
  assert.equal(refused.stderr, `make-emoji-font: ${path.join(dir, "missing.ttf")} does not exist\n`);
});
