// Cutting a card's line to its width, measured in the layout's own font: the longest start of
// whole grapheme clusters that fits with its ellipsis, no space before the ellipsis, and an
// Arabic word cut inside keeping its letters joined.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startVirtualScreen } from "../lib/live.mjs";

const ELLIPSIS = "\u2026";
const ZERO_WIDTH_JOINER = "\u200D";
const RIGHT_TO_LEFT_MARK = "\u200F";
const TITLE = { size: 15, weight: 700 };

let screen;
let cut;
before(async () => {
  screen = await startVirtualScreen(64, 64);
  process.env.DISPLAY = screen.display;
  const { lineCutter } = await import("../lib/line-cut.mjs");
  cut = lineCutter("Noto Sans CJK JP");
});
after(() => screen.stop());

// Returns how wide `text` is in the title's style: the room in which it just fits.
function widthOf(text) {
  for (let room = 1; ; room += 1) if (cut(text, room, TITLE) === text) return room;
}

const clusters = (text) =>
  [...new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)].map((s) => s.segment);

// [name, text]: each cut at several widths, none of them wide enough for the whole.
const LINES = [
  ["Latin", "Tide gauges read within range; the north pier needs a new ladder"],
  ["Han and kana", "北側の桟橋で点検を完了しました。照明の交換が必要です"],
  ["mixed fonts", "Café menus, 東京 timetables and naïve résumé drafts"],
  ["emoji sequences", "👨‍👩‍👧 🏳️‍🌈 1️⃣ ❤️ 👍🏽 🇩🇪 ".repeat(6)],
  ["Devanagari", "हिन्दी शीर्षक जो बहुत लंबा है और कार्ड में नहीं समाता है"],
  ["Arabic", "مسح الميناء الشمالي والمنارات القديمة على الساحل"],
];
const ROOMS = [60, 97, 150, 211];

test("a line that does not fit ends on whole clusters, directly followed by its ellipsis, and fits", async (t) => {
  for (const [name, text] of LINES) {
    await t.test(name, () => {
      for (const room of ROOMS) {
        const shown = cut(text, room, TITLE);
        // A line read from right to left ends in a mark that keeps its ellipsis at its left end.
        const mark = name === "Arabic" ? RIGHT_TO_LEFT_MARK : "";
        assert.ok(shown.endsWith(`${ELLIPSIS}${mark}`), `${room} px: ${shown}`);
        const kept = shown.slice(0, -(ELLIPSIS + mark).length).replace(new RegExp(`${ZERO_WIDTH_JOINER}$`), "");
        assert.ok(text.startsWith(kept), `${room} px: ${shown} is not a start of the line`);
        assert.equal(clusters(text).slice(0, clusters(kept).length).join(""), kept, `${room} px: a cluster cut apart`);
        assert.equal(kept, kept.trimEnd(), `${room} px: a space before the ellipsis`);
        assert.ok(widthOf(shown) <= room, `${room} px: ${shown} is wider than the room`);
        // One more cluster, and the next word's space with it, would not fit.
        const longer =
          clusters(text)
            .slice(0, clusters(kept).length + 2)
            .join("")
            .trimEnd() + ELLIPSIS;
        if (longer.length < text.length) assert.ok(widthOf(longer) > room, `${room} px: ${longer} would fit too`);
      }
    });
  }
});

test("a line that fits is shown whole, and a room for no cluster shows the ellipsis alone", () => {
  const short = "Pier lights";
  assert.equal(cut(short, widthOf(short), TITLE), short);
  assert.equal(cut(short, widthOf(short) - 1, TITLE).endsWith(ELLIPSIS), true);
  assert.equal(cut(short, 1, TITLE), ELLIPSIS);
  assert.equal(cut("", -10, TITLE), "", "an empty line before the grid has its width");
});

test("an Arabic word cut inside keeps its last letter joined; one cut between words does not", () => {
  const word = "المنارات";
  // The room of the first letters of the word and the ellipsis.
  for (const kept of [1, 2, 4]) {
    const start = [...word].slice(0, kept).join("");
    const joined = `${start}${ZERO_WIDTH_JOINER}${ELLIPSIS}${RIGHT_TO_LEFT_MARK}`;
    assert.equal(cut(word, widthOf(joined), TITLE), joined, `${kept} letters`);
  }
  const words = "مسح الميناء";
  const between = `مسح${ELLIPSIS}${RIGHT_TO_LEFT_MARK}`;
  assert.equal(cut(words, widthOf(between), TITLE), between);
});
