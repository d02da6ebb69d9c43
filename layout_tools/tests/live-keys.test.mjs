// The live dashboard from the keyboard: the arrow keys move the one selected card through the
// three-column grid and scroll it into view; Escape clears the selection.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, boxOfColor, cardBoxes, openDashboard, runSteps } from "./live-helpers.mjs";

// Twelve cards in four rows, more than the window shows at once, none selected.
const CARD_COUNT = 12;

function writeCards(dir) {
  const file = path.join(dir, "cards.json");
  const cards = Array.from({ length: CARD_COUNT }, (_, index) => ({
    title: `Card ${index}`,
    image: null,
    notes: [{ aux_text: "", body: `Note of card ${index}` }],
  }));
  writeFileSync(file, JSON.stringify({ cards }));
  return file;
}

test(
  "arrow keys move the selection across row ends and down columns, Escape clears it",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t))] });
    const boxes = cardBoxes(await dashboard.picture());
    // Three rows in full and the fourth cut off by the bottom of the grid.
    assert.equal(boxes.length, CARD_COUNT, "cards read back from the window");

    // Each step: the key, the cards whose look it changes and the selection it reports.
    const steps = [
      { key: "Right", changed: [0], events: ["selected 0"] },
      { key: "Right", changed: [0, 1], events: ["selected 1"] },
      { key: "Right", changed: [1, 2], events: ["selected 2"] },
      { key: "Right", changed: [2, 3], events: ["selected 3"], name: "Right across the end of the first row" },
      { key: "Left", changed: [2, 3], events: ["selected 2"], name: "Left back across it" },
      { key: "Down", changed: [2, 5], events: ["selected 5"], name: "Down the last column" },
      { key: "Down", changed: [5, 8], events: ["selected 8"] },
      { key: "Up", changed: [5, 8], events: ["selected 5"] },
      { key: "Left", changed: [4, 5], events: ["selected 4"] },
      { key: "Up", changed: [1, 4], events: ["selected 1"] },
      { key: "Up", changed: [], events: [], name: "Up from the first row stays" },
      { key: "Escape", changed: [1], events: ["selection-cleared"] },
      { key: "Escape", changed: [], events: [], name: "Escape with nothing selected" },
      { key: "Return", changed: [], events: [], name: "Enter with nothing selected" },
    ];
    await runSteps(t, dashboard, boxes, steps);

    await t.test("Down into the fourth row scrolls the selected card into view", async () => {
      for (const [key, line] of [
        ["Right", "selected 0"],
        ["Down", "selected 3"],
        ["Down", "selected 6"],
        ["Down", "selected 9"],
      ]) {
        dashboard.key(key);
        await dashboard.waitForEvent(line);
      }
      const picture = await dashboard.picture();
      const grid = boxOfColor(picture, "grid-background");
      const selected = boxOfColor(picture, "selected-border");
      assert.ok(selected, "no card has the selected look");
      assert.ok(
        selected.top >= grid.top && selected.bottom <= grid.bottom,
        `the selected card (rows ${selected.top}-${selected.bottom}) is not wholly inside the grid (${grid.top}-${grid.bottom})`,
      );
      assert.equal(selected.bottom - selected.top, boxes[0].bottom - boxes[0].top, "the selected card is cut off");
      // Before the scroll, no whole card reached that low.
      assert.ok(selected.bottom > boxes[8].bottom, "the grid did not scroll");

      const reported = dashboard.events().length;
      dashboard.key("Down");
      await dashboard.picture();
      assert.deepEqual(dashboard.events().slice(reported), [], "Down from the last row moved the selection");
    });
  },
);
