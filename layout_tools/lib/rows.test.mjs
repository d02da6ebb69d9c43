// Which lines the layout may cut with its text element's own ellipsis: those wholly in a simple
// script, where that cut ends on a whole glyph.

import assert from "node:assert/strict";
import { test } from "node:test";

import { inSimpleScript } from "./rows.mjs";

test("a line is in a simple script when all its letters are Latin, Greek or Cyrillic, with no emoji", () => {
  // [text, simple]
  const cases = [
    ["", true],
    ["Tide gauges read within range; 12.5 m.", true],
    ["Café menus, naïve résumé drafts", true],
    ["Ελληνικά και Кириллица", true],
    ["e\u0301", true],
    ["Mixed 混合 text", false],
    ["हिन्दी", false],
    ["ภาษาไทย", false],
    ["عنوان", false],
    ["Tools \u{1F6E0}\u{FE0F}", false],
    ["Heart \u2764", false],
  ];
  for (const [text, simple] of cases) assert.equal(inSimpleScript(text), simple, JSON.stringify(text));
});
