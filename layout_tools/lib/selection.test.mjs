// Moving the selection through the grid where the live tests do not go: a short last row, a
// selection past the end of the cards, no cards at all.

import assert from "node:assert/strict";
import { test } from "node:test";

import { NO_SELECTION, movedSelection } from "./selection.mjs";

test("the selection moves through the grid in reading order and by columns", () => {
  // [from, columns, rows, cards, expected]
  const cases = [
    [NO_SELECTION, 1, 0, 5, 0],
    [NO_SELECTION, 0, -1, 5, 0],
    [NO_SELECTION, 1, 0, 0, NO_SELECTION],
    [0, -1, 0, 5, 0],
    [2, 1, 0, 5, 3],
    [3, -1, 0, 5, 2],
    [4, 1, 0, 5, 4],
    [1, 0, 1, 5, 4],
    [2, 0, 1, 5, 4],
    [2, 0, 1, 6, 5],
    [3, 0, 1, 6, 3],
    [4, 0, -1, 5, 1],
    [0, 0, -1, 5, 0],
    [7, 1, 0, 5, 0],
  ];
  for (const [from, columns, rows, count, expected] of cases) {
    assert.equal(movedSelection(from, columns, rows, count), expected, `from ${from} by (${columns}, ${rows}) among ${count}`);
  }
});
