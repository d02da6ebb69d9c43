// A font's coverage as fontconfig writes it: ranges and single code points, found at their ends.

import assert from "node:assert/strict";
import { test } from "node:test";

import { parseCharset } from "./font-coverage.mjs";

test("a charset's ranges and single code points are read in order", () => {
  const ranges = parseCharset("3b1-3c9 20-7e a0 1f600-1f64f");
  assert.deepEqual(ranges, [
    [0x20, 0x7e],
    [0xa0, 0xa0],
    [0x3b1, 0x3c9],
    [0x1f600, 0x1f64f],
  ]);
});
