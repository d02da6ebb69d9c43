// Which lines the layout may cut with its text element's own ellipsis: those wholly in a simple
// script and drawn by the layout's own font, where that cut ends on a whole glyph.

import assert from "node:assert/strict";
import { test } from "node:test";

import { inRanges, parseCharset } from "./font-coverage.mjs";
import { inSimpleScript } from "./rows.mjs";

// A font with ASCII, Latin-1 and Latin Extended-A up to U+0103, the unaccented Greek letters,
// the basic Cyrillic ones and the combining acute accent.
const LAYOUT_FONT = parseCharset("20-7e a0-103 301 391-3a1 3a3-3a9 3b1-3c9 410-44f");
const inLayoutFont = (codePoint) => inRanges(LAYOUT_FONT, codePoint);

test("a line is simple when all its letters are Latin, Greek or Cyrillic ones of the layout's font, with no emoji", () => {
  // [text, simple]
  const cases = [
    ["", true],
    ["Tide gauges read within range; 12.5 m.", true],
    ["Café menus, naïve résumé drafts", true],
    ["Ελληνικα και Кириллица", true],
    ["e\u0301", true],
    // Letters of a simple script that a fallback font draws.
    ["Ωμέγα", false],
    ["Čeština", false],
    ["Ӧ", false],
    ["Mixed 混合 text", false],
    ["हिन्दी", false],
    ["ภาษาไทย", false],
    ["عنوان", false],
    ["Tools \u{1F6E0}\u{FE0F}", false],
    ["Heart \u2764", false],
  ];
  for (const [text, simple] of cases) assert.equal(inSimpleScript(text, inLayoutFont), simple, JSON.stringify(text));
});
