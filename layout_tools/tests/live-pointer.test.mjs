// The live dashboard under the pointer: hovering and clicking cards, and the scroll bar, as a
// person does it, seen on pictures of the window and in the events the window's callbacks report.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { xdotool } from "../lib/live.mjs";
import { FIXTURES, scratchDir } from "./helpers.mjs";
import {
  LIVE_TEST_LIMIT_MS,
  boxOfColor,
  cardBoxes,
  changes,
  middleOf,
  openDashboard,
  runSteps,
  scrollBarWidth,
} from "./live-helpers.mjs";

// Nine cards, one of them marked selected in the file (index 5).
const NINE_CARDS = path.join(FIXTURES, "nine-cards.json");
const SELECTED_IN_FILE = 5;

test(
  "hover, click, click another and Escape each change exactly the cards they should",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [NINE_CARDS] });
    const boxes = cardBoxes(await dashboard.picture());
    assert.equal(boxes.length, 9, "cards read back from the window");

    // Each step: what the person does, the cards whose look it changes and the events it reports.
    const steps = [
      {
        name: "hover card 1",
        act: () => dashboard.pointAt(middleOf(boxes[1]).x, middleOf(boxes[1]).y),
        changed: [1],
        events: [],
      },
      {
        name: "click card 1",
        act: () => dashboard.click(middleOf(boxes[1]).x, middleOf(boxes[1]).y),
        changed: [1, SELECTED_IN_FILE],
        events: ["card-clicked 1", "selected 1"],
      },
      {
        name: "click card 7",
        act: () => dashboard.click(middleOf(boxes[7]).x, middleOf(boxes[7]).y),
        changed: [1, 7],
        events: ["card-clicked 7", "selected 7"],
      },
      {
        name: "click card 7 again",
        act: () => dashboard.click(middleOf(boxes[7]).x, middleOf(boxes[7]).y),
        changed: [],
        events: ["card-clicked 7", "selected 7"],
      },
      // The card above it must not take the hovered look: nothing moves under the pointer.
      {
        name: "click card 4",
        act: () => dashboard.click(middleOf(boxes[4]).x, middleOf(boxes[4]).y),
        changed: [4, 7],
        events: ["card-clicked 4", "selected 4"],
      },
      // The pointer still rests on card 4, which goes from the selected look to the hovered one.
      { name: "Escape", act: () => dashboard.key("Escape"), changed: [4], events: ["selection-cleared"] },
      {
        name: "pointer off the cards",
        act: () => dashboard.pointAt(middleOf(boxes[4]).x, boxes[4].bottom + 8),
        changed: [4],
        events: [],
      },
    ];
    await runSteps(t, dashboard, boxes, steps);
  },
);

test(
  "the scroll bar has a strip of its own beside the cards, and dragging it scrolls them",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dir = scratchDir(t);
    const cards = path.join(dir, "cards.json");
    // Four rows: more than the window shows.
    const titles = Array.from({ length: 12 }, (_, index) => `Card ${index}`);
    writeFileSync(cards, JSON.stringify({ cards: titles.map((title) => ({ title, image: null, notes: [] })) }));
    const dashboard = await openDashboard(t, { args: [cards] });
    const before = await dashboard.picture();
    const boxes = cardBoxes(before);
    const grid = boxOfColor(before, "grid-background");
    const barWidth = scrollBarWidth();
    const barLeft = grid.right + 1 - barWidth;
    assert.ok(
      boxes.every((box) => box.right < barLeft),
      `the cards reach ${Math.max(...boxes.map((box) => box.right))}, into the scroll bar's strip from ${barLeft}`,
    );

    const barMiddle = grid.right - Math.floor(barWidth / 2);
    dashboard.pointAt(barMiddle, grid.top + 40);
    const hovered = await dashboard.picture();
    const seen = changes(before, hovered, boxes);
    assert.deepEqual(seen.cards, [], "cards that the scroll bar under the pointer covers");
    assert.equal(seen.outside, true, "the scroll bar did not widen under the pointer");

    xdotool(dashboard.display, "mousedown", "1");
    xdotool(dashboard.display, "mousemove", "--window", dashboard.windowId, String(barMiddle), String(grid.top + 240));
    xdotool(dashboard.display, "mouseup", "1");
    const dragged = cardBoxes(await dashboard.picture());
    assert.ok(
      dragged[0].top < boxes[0].top,
      `dragging the scroll bar did not scroll the cards (first row at ${dragged[0].top})`,
    );
  },
);
