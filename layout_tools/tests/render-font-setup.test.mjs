// The render command with font setups it cannot use: a FONTCONFIG_FILE that is missing, relative
// or gives no font for text, no emoji setup, no HOME or no Compose file. Each is one line at
// most, and the picture's text is drawn all the same.

import assert from "node:assert/strict";

import { copyFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { systemEmojiFont } from "../lib/emoji-setup.mjs";
import { wordsIn } from "../lib/ocr.mjs";
import { readPicture } from "../lib/picture.mjs";
import { runRender, scratchDir } from "./helpers.mjs";
import { GOOD_CARDS, assertOutcome, slug } from "./render-bounds.mjs";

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
      const picture = readPicture(out);
      const header = wordsIn(picture, { left: 0, top: 0, right: picture.width - 1, bottom: 59 }, dir);
      assert.ok(header.includes("Refresh"), `the header reads ${JSON.stringify(header)}`);
    });
  }
});
