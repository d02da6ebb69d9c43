import assert from "node:assert/strict";
import { test } from "node:test";

import { SHOWN_CHARACTERS, SHOWN_LINES, shownNote } from "./shown-note.mjs";

// `count` lines "line N", joined by line breaks.
function numberedLines(count) {
  return Array.from({ length: count }, (_, index) => `line ${index + 1}`).join("\n");
}

test("a note within the bounds is shown whole", () => {
  for (const body of [
    "",
    "one line",
    "two\nlines\n",
    numberedLines(SHOWN_LINES),
    `${numberedLines(SHOWN_LINES)}\n`,
    "x".repeat(SHOWN_CHARACTERS),
  ]) {
    assert.deepEqual(shownNote(body), { body, hiddenLines: 0 }, `${body.length} characters`);
  }
});

test("a note of more lines is cut after the last line shown, and says how many are left out", () => {
  const cases = [
    { lines: SHOWN_LINES + 1, hidden: 1 },
    { lines: SHOWN_LINES + 2, hidden: 2 },
    { lines: 500_000, hidden: 500_000 - SHOWN_LINES },
  ];
  for (const { lines, hidden } of cases) {
    const shown = shownNote(numberedLines(lines));
    assert.equal(shown.body, numberedLines(SHOWN_LINES), `${lines} lines`);
    assert.equal(shown.hiddenLines, hidden, `${lines} lines`);
  }
  // A line break after the last line adds no line.
  assert.equal(shownNote(`${numberedLines(SHOWN_LINES + 1)}\n`).hiddenLines, 1);
});

test("a note of more characters is cut at the last line break within the bound, or in its line", () => {
  const longLine = "y".repeat(SHOWN_CHARACTERS + 1);
  assert.deepEqual(shownNote(longLine), { body: "y".repeat(SHOWN_CHARACTERS), hiddenLines: 1 });
  assert.deepEqual(shownNote(`first\n${longLine}\nlast`), { body: "first", hiddenLines: 2 });
  // A character of two UTF-16 units that straddles the bound is left out whole.
  const straddling = `${"z".repeat(SHOWN_CHARACTERS - 1)}😀tail`;
  assert.deepEqual(shownNote(straddling), { body: "z".repeat(SHOWN_CHARACTERS - 1), hiddenLines: 1 });
  // Fewer lines than the bound, but longer together than the characters' bound.
  const wide = Array.from({ length: 100 }, () => "w".repeat(1000)).join("\n");
  const shown = shownNote(wide);
  assert.equal(shown.body, Array.from({ length: 65 }, () => "w".repeat(1000)).join("\n"));
  assert.equal(shown.hiddenLines, 35);
});
