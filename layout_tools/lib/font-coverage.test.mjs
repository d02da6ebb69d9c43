// A font's coverage as fontconfig writes it: ranges and single code points, found at their ends.

import assert from "node:assert/strict";
import { test } from "node:test";

import { fontCoverage, inRanges, parseCharset } from "./font-coverage.mjs";

test("a charset's ranges hold their first and last code points and nothing beside them", () => {
  const ranges = parseCharset("3b1-3c9 20-7e a0 1f600-1f64f");
  assert.deepEqual(ranges, [
    [0x20, 0x7e],
    [0xa0, 0xa0],
    [0x3b1, 0x3c9],
    [0x1f600, 0x1f64f],
  ]);
  // [code point, covered]
  const cases = [
    [0x1f, false],
    [0x20, true],
    [0x7e, true],
    [0x7f, false],
    [0x9f, false],
    [0xa0, true],
    [0xa1, false],
    [0x3b0, false],
    [0x3b1, true],
    [0x3c9, true],
    [0x3ca, false],
    [0x1f600, true],
    [0x1f64f, true],
    [0x1f650, false],
  ];
  for (const [codePoint, covered] of cases) assert.equal(inRanges(ranges, codePoint), covered, codePoint.toString(16));
  assert.equal(inRanges(parseCharset(""), 0x41), false);
});

test("the layout's font covers Latin and Han, and not Devanagari", () => {
  const covers = fontCoverage("Noto Sans CJK JP");
  assert.equal(covers(0x41), true);
  assert.equal(covers(0x56fd), true);
  assert.equal(covers(0x915), false);
});
