// The dashboard in English, German and Arabic, read back by OCR: the header in the language the
// environment asks for, and in Arabic the whole window mirrored, the heading at the right, Refresh
// at the left and the first card in the rightmost column.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { wordsIn } from "../lib/ocr.mjs";
import { cardGrid, readPicture } from "../lib/picture.mjs";
import { CARD_LINES, LAYOUT_FACTS, runRender, scratchDir, themeColor } from "./helpers.mjs";

const WIDTH = 960;
const HEIGHT = 800;
const HEADER_HEIGHT = LAYOUT_FACTS.theme.light["header-height"];
// The part of the header at either end that is read: the heading, or the refresh state and button.
const END_WIDTH = 320;
// The sample cards' first card.
const FIRST_TITLE = "Harbour";

// [name, environment, tesseract's language, words at the left of the header, at its right,
// whether the grid mirrors]
const CASES = [
  [
    "English by default",
    { LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "C.UTF-8" },
    "eng",
    ["Dashboard"],
    ["Refresh"],
    false,
  ],
  [
    "German from LANG",
    { LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "de_DE.UTF-8" },
    "deu",
    ["Übersicht"],
    ["Aktualisieren"],
    false,
  ],
  ["Arabic from LANGUAGE", { LANGUAGE: "ar", LANG: "C.UTF-8" }, "ara", ["تحديث"], ["لوحة", "المعلومات"], true],
];

for (const [name, env, language, leftWords, rightWords, mirrored] of CASES) {
  test(`${name}: the header reads in its language${mirrored ? ", mirrored with the grid" : ""}`, (t) => {
    const dir = scratchDir(t);
    const out = path.join(dir, "dashboard.png");
    const run = runRender(["--size", `${WIDTH}x${HEIGHT}`, out], env);
    assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
    const picture = readPicture(out);

    const left = wordsIn(picture, { left: 0, top: 0, right: END_WIDTH - 1, bottom: HEADER_HEIGHT - 1 }, dir, language);
    const right = wordsIn(
      picture,
      { left: WIDTH - END_WIDTH, top: 0, right: WIDTH - 1, bottom: HEADER_HEIGHT - 1 },
      dir,
      language,
    );
    for (const word of leftWords)
      assert.ok(left.includes(word), `"${word}" not at the header's left; read ${JSON.stringify(left)}`);
    for (const word of rightWords)
      assert.ok(right.includes(word), `"${word}" not at the header's right; read ${JSON.stringify(right)}`);

    const { rows } = cardGrid(picture, themeColor("grid-background"));
    const cards = rows[0].cards;
    const first = mirrored ? cards.at(-1) : cards[0];
    const title = {
      left: first.left,
      top: rows[0].bottom - CARD_LINES.titleTop,
      right: first.right,
      bottom: rows[0].bottom - CARD_LINES.titleBottom,
    };
    const words = wordsIn(picture, title, dir);
    assert.ok(
      words.includes(FIRST_TITLE),
      `the first card is not in the ${mirrored ? "rightmost" : "leftmost"} column; read ${JSON.stringify(words)}`,
    );
  });
}

test("Han characters are drawn in the forms of the window's language", (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  // Characters whose Chinese and Japanese forms differ.
  writeFileSync(cards, JSON.stringify({ cards: [{ title: "直 骨 角 次 海", image: null, notes: [] }] }));
  const titleOf = (language) => {
    const out = path.join(dir, `${language}.png`);
    const run = runRender(["--size", `${WIDTH}x${HEIGHT}`, out, cards], { LANGUAGE: language, LANG: "C.UTF-8" });
    assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
    const picture = readPicture(out);
    const { rows } = cardGrid(picture, themeColor("grid-background"));
    const card = rows[0].cards[0];
    const rowBytes = [];
    for (let y = rows[0].bottom - CARD_LINES.titleTop; y <= rows[0].bottom - CARD_LINES.titleBottom; y += 1) {
      rowBytes.push(picture.data.subarray((y * picture.width + card.left) * 4, (y * picture.width + card.right) * 4));
    }
    return Buffer.concat(rowBytes);
  };
  const chinese = titleOf("zh_CN");
  assert.ok(!chinese.equals(titleOf("ja")), "Chinese and Japanese draw the same glyphs");
  assert.ok(chinese.equals(titleOf("zh_SG")), "two Simplified Chinese languages draw different glyphs");
});
