// The render command with font setups it cannot use: a FONTCONFIG_FILE that is missing, relative
// or gives no font for text, a user's own fontconfig setup that hides every font or hangs, no
// emoji setup, no HOME or no Compose file. Each is one line at most, and the picture's text is
// drawn all the same.

import assert from "node:assert/strict";

import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { systemEmojiFont } from "../lib/emoji-setup.mjs";
import { wordsIn } from "../lib/ocr.mjs";
import { readPicture } from "../lib/picture.mjs";
import { runRender, scratchDir } from "./helpers.mjs";
import { GOOD_CARDS, assertOutcome, slug } from "./render-bounds.mjs";

// Returns the words OCR reads in the header of the picture at `file`.
function headerWords(file, dir) {
  const picture = readPicture(file);
  return wordsIn(picture, { left: 0, top: 0, right: picture.width - 1, bottom: 59 }, dir);
}

test("a render whose font setup cannot be used still draws its text, with one line on each fault", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const empty = path.join(dir, "empty.conf");
  writeFileSync(empty, "<fontconfig/>\n");
  // The colour emoji font and nothing else.
  const emojiOnly = path.join(dir, "emoji-only.conf");
  writeFileSync(
    emojiOnly,
    `<fontconfig><dir>${path.dirname(systemEmojiFont())}</dir><selectfont><acceptfont><glob>${systemEmojiFont()}</glob></acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>\n`,
  );
  const dropped = (file, reason) =>
    `render-dashboard: FONTCONFIG_FILE=${JSON.stringify(file)} is not used: ${reason}; the system's font setup is used instead`;
  const own = path.join(dir, "own-fonts.conf");
  copyFileSync("/etc/fonts/fonts.conf", own);
  // [name, environment, the line printed or null]
  const cases = [
    ["a FONTCONFIG_FILE of the user's, kept as it is", { FONTCONFIG_FILE: own }, null],
    [
      "a missing FONTCONFIG_FILE",
      { FONTCONFIG_FILE: path.join(dir, "missing.conf") },
      dropped(path.join(dir, "missing.conf"), "it does not exist"),
    ],
    [
      "a relative FONTCONFIG_FILE",
      { FONTCONFIG_FILE: "fonts.conf" },
      dropped("fonts.conf", "it is not an absolute path"),
    ],
    [
      "a FONTCONFIG_FILE without fonts",
      { FONTCONFIG_FILE: empty },
      dropped(empty, "fontconfig finds no font for English text with it"),
    ],
    [
      "a FONTCONFIG_FILE of the emoji font alone",
      { FONTCONFIG_FILE: emojiOnly },
      dropped(emojiOnly, "fontconfig finds no font for English text with it"),
    ],
    [
      "no emoji setup",
      { EMOJI_FONT_DIR: path.join(dir, "nowhere") },
      `render-dashboard: emoji with a variation selector will show as boxes: ${path.join(dir, "nowhere")} does not exist`,
    ],
    // Neither needs a cache folder, nor a Compose file of the locale's.
    ["HOME unset, in a locale without a Compose file", { HOME: undefined, LANG: "zz_ZZ.UTF-8" }, null],
  ];
  for (const [name, env, line] of cases) {
    await t.test(name, () => {
      const out = path.join(dir, `${slug(name)}.png`);
      const run = runRender(["--size", "480x360", out, cards], { ...env, LC_ALL: undefined, LC_CTYPE: undefined });
      assertOutcome(run, 0, line);
      const header = headerWords(out, dir);
      assert.ok(header.includes("Refresh"), `the header reads ${JSON.stringify(header)}`);
    });
  }
});

test("a render draws its text whatever the user's own fontconfig setup, and keeps one that works", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const fifo = path.join(dir, "fifo-fonts", "font.ttf");
  mkdirSync(path.dirname(fifo));
  execFileSync("mkfifo", [fifo]);
  // Returns a home whose ~/.config/fontconfig/fonts.conf is `rules` in a setup, or a link to
  // `link`.
  const homeWith = (name, { rules, link }) => {
    const config = path.join(dir, name, ".config/fontconfig");
    mkdirSync(config, { recursive: true });
    const file = path.join(config, "fonts.conf");
    if (link) symlinkSync(link, file);
    else writeFileSync(file, `<?xml version="1.0"?>\n<fontconfig>${rules}</fontconfig>\n`);
    return path.join(dir, name);
  };
  const leftOut = (cause) =>
    `render-dashboard: fontconfig ${cause} with your own font setup (~/.config/fontconfig); it is left out, and the system's fonts are used`;
  const plainHome = path.join(dir, "plain");
  mkdirSync(plainHome);
  const render = (name, home) => {
    const out = path.join(dir, `${slug(name)}.png`);
    const run = runRender(["--size", "480x360", out, cards], { HOME: home, XDG_CONFIG_HOME: undefined });
    return { run, out };
  };
  const plain = render("a home without a setup", plainHome);
  assertOutcome(plain.run, 0, null);

  // [name, the user's fonts.conf, the line printed]
  const cases = [
    [
      "a rule that rejects every system font",
      { rules: "<selectfont><rejectfont><glob>/usr/share/fonts/*</glob></rejectfont></selectfont>" },
      leftOut("finds no font for English text"),
    ],
    ["/dev/zero", { link: "/dev/zero" }, leftOut("did not answer in time")],
    ["a FIFO named as a font folder", { rules: `<dir>${fifo}</dir>` }, leftOut("did not answer in time")],
    ["a font folder holding a FIFO", { rules: `<dir>${path.dirname(fifo)}</dir>` }, leftOut("did not answer in time")],
    [
      "a rule that gives a FIFO as every font",
      { rules: `<match target="font"><edit name="file" mode="assign"><string>${fifo}</string></edit></match>` },
      leftOut(`gives ${JSON.stringify(fifo)}, not a regular file, for English text`),
    ],
  ];
  for (const [name, setup, line] of cases) {
    await t.test(name, () => {
      const { run, out } = render(name, homeWith(slug(name), setup));
      assertOutcome(run, 0, line);
      const header = headerWords(out, dir);
      assert.ok(header.includes("Refresh"), `the header reads ${JSON.stringify(header)}`);
    });
  }

  await t.test("a harmless rule still applies", () => {
    // The layout's own text font left out: the text is drawn, in another font.
    const rules =
      "<selectfont><rejectfont><glob>/usr/share/fonts/opentype/noto/NotoSansCJK*</glob></rejectfont></selectfont>";
    const { run, out } = render("a harmless rule", homeWith("harmless", { rules }));
    assertOutcome(run, 0, null);
    const header = headerWords(out, dir);
    assert.ok(header.includes("Refresh"), `the header reads ${JSON.stringify(header)}`);
    assert.notDeepEqual(readPicture(out).data, readPicture(plain.out).data, "the user's rule did not apply");
  });
});
