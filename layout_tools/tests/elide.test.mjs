// A card's line that does not fit, at scale 1 and 2: it ends on a whole glyph, then the ellipsis.
// The title is one letter (or pair) over and over, so every glyph before the ellipsis must be as
// wide as the first; a glyph cut short shows as a narrower one. The titles take each way the
// layout cuts a line: Latin letters of its own font, cut by the text element, and lines of other
// fonts and scripts, broken into lines of which the first shows. (Devanagari and Arabic letters
// join into one run of ink, so glyphs cannot be told apart this way; and a word of a fallback
// font wider than the whole line is still cut inside a glyph, so none is used.)

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { contrastRatio } from "../lib/contrast.mjs";
import { cardGrid, readPicture } from "../lib/picture.mjs";
import { CARD_LINES, runRender, scratchDir, themeColor } from "./helpers.mjs";

// The ellipsis: three dots.
const ELLIPSIS_DOTS = 3;
// The width of a space of the title's font, at scale 1: about a quarter of its size.
const SPACE = 4;

// Returns the runs { start, end } of the columns of `box` that hold ink: a pixel that stands out
// from `background` by 1.5:1 or more.
function inkColumns(picture, box, background) {
  const runs = [];
  let start = null;
  for (let x = box.left; x <= box.right + 1; x += 1) {
    let inked = false;
    for (let y = box.top; x <= box.right && y <= box.bottom && !inked; y += 1) {
      const at = (y * picture.width + x) * 4;
      inked = contrastRatio([picture.data[at], picture.data[at + 1], picture.data[at + 2]], background) >= 1.5;
    }
    if (inked && start === null) start = x;
    if (!inked && start !== null) {
      runs.push({ start, end: x - 1 });
      start = null;
    }
  }
  return runs;
}

const TITLES = {
  Latin: "M",
  "Han and kana": "\u56FD\u3042",
  emoji: "\u2764\uFE0F",
  Thai: "\u0E01",
};

// Widths a few pixels apart, so that the line is cut at a different place in a glyph in each.
// One render a scale and width holds a card for each title.
const CUTS = [1, 2].flatMap((scale) => [960, 967, 974].map((width) => ({ scale, width })));
for (const { scale, width } of CUTS) {
  test(`at scale ${scale} and ${width} px wide a cut title ends on a whole glyph, then the ellipsis`, async (t) => {
    const dir = scratchDir(t);
    const cards = path.join(dir, "cards.json");
    const titles = Object.values(TITLES).map((letter) => ({ title: letter.repeat(80), image: null, notes: [] }));
    writeFileSync(cards, JSON.stringify({ cards: titles }));
    const out = path.join(dir, "dashboard.png");
    const run = runRender(["--size", `${width}x800`, "--scale", String(scale), out, cards], {
      LANGUAGE: "",
      LANG: "C.UTF-8",
    });
    assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);

    const picture = readPicture(out);
    const found = cardGrid(picture, themeColor("grid-background")).rows.flatMap((row) =>
      row.cards.map((card) => ({ ...card, bottom: row.bottom })),
    );
    assert.equal(found.length, titles.length, `found ${found.length} cards`);
    for (const [i, script] of Object.keys(TITLES).entries()) {
      await t.test(script, () => {
        const card = found[i];
        const line = {
          left: card.left + CARD_LINES.padding * scale,
          right: card.right - CARD_LINES.padding * scale,
          top: card.bottom - CARD_LINES.titleTop * scale,
          bottom: card.bottom - CARD_LINES.titleBottom * scale,
        };
        const background = [
          ...picture.data.subarray(
            (line.top * picture.width + line.left) * 4,
            (line.top * picture.width + line.left) * 4 + 3,
          ),
        ];
        const runs = inkColumns(picture, line, background);
        const glyphs = runs.slice(0, -ELLIPSIS_DOTS).map((r) => r.end - r.start + 1);
        const dots = runs.slice(-ELLIPSIS_DOTS).map((r) => r.end - r.start + 1);
        assert.ok(glyphs.length >= 5, `found ${runs.length} runs of ink in the title line`);
        assert.ok(
          dots.every((width) => width < glyphs[0] / 2),
          `the line does not end with three dots: ${dots.join(", ")} px wide`,
        );
        assert.deepEqual(
          glyphs.filter((width) => Math.abs(width - glyphs[0]) > 1),
          [],
          `glyph widths: ${glyphs.join(", ")}`,
        );
        // The ellipsis follows the last glyph directly: the gap before it is no wider than a space.
        const [lastGlyph, firstDot] = runs.slice(-ELLIPSIS_DOTS - 1, -ELLIPSIS_DOTS + 1);
        const gap = firstDot.start - lastGlyph.end - 1;
        assert.ok(gap <= SPACE * scale, `a gap of ${gap} px before the ellipsis`);
      });
    }
  });
}
