// Moving the selection through the grid where the live tests do not go: a short last row, a
// selection past the end of the cards, no cards at all.

import assert from "node:assert/strict";
import { test } from "node:test";

import { NO_SELECTION, movedSelection } from "./selection.mjs";

test("the selection moves through a grid of three columns in reading order, by columns and by pages", () => {
  // [from, columns to move, rows to move, cards, expected]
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
    // A page of three rows among 200 cards: the last row holds 198 and 199.
    [4, 0, 3, 200, 13],
    [13, 0, -3, 200, 4],
    [10, 0, -3, 200, 1],
    [7, 0, -3, 200, 1],
    [0, 0, -3, 200, 0],
    [193, 0, 3, 200, 199],
    [196, 0, 3, 200, 199],
    [197, 0, 3, 200, 199],
    [198, 0, 3, 200, 198],
    [NO_SELECTION, 0, 3, 200, 0],
  ];
  for (const [from, columns, rows, count, expected] of cases) {
    assert.equal(
      movedSelection(from, columns, rows, count, 3),
      expected,
      `from ${from} by (${columns}, ${rows}) among ${count}`,
    );
  }
});

test("the selection keeps its column in a grid of another width", () => {
  // [from, columns to move, rows to move, cards, grid columns, expected]
  const cases = [
    [1, 0, 1, 10, 4, 5],
    [5, 0, 1, 10, 4, 9],
    [6, 0, 1, 10, 4, 9],
    [3, 1, 0, 10, 4, 4],
    [3, 0, 1, 5, 2, 4],
    [0, 0, 2, 5, 1, 2],
  ];
  for (const [from, columnStep, rowStep, count, gridColumns, expected] of cases) {
    assert.equal(
      movedSelection(from, columnStep, rowStep, count, gridColumns),
      expected,
      `from ${from} by (${columnStep}, ${rowStep}) among ${count} in ${gridColumns} columns`,
    );
  }
});
