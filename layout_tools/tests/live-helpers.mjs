// What the tests of the live dashboard share: a dashboard on a virtual screen of the test's own,
// ended with the test however it ends, and the cards read back from pictures of its window.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";

import { startDashboard, startVirtualScreen } from "../lib/live.mjs";
import { boundsOf, cardGrid, rgb } from "../lib/picture.mjs";
import { CARD_PREVIEWS, LAYOUT, scratchDir } from "./helpers.mjs";

// The virtual screen is larger than the window (960 x 800 at its top left), so that the pointer
// can rest off the window.
const SCREEN = { width: 1280, height: 1024 };
// Longest one live test may take, its dashboard's start included.
export const LIVE_TEST_LIMIT_MS = 90_000;

// Returns the colour `name` of the layout's palette, as "#rrggbb".
export function paletteColor(name) {
  const match = readFileSync(LAYOUT, "utf8").match(new RegExp(`\\b${name}:\\s*(#[0-9a-fA-F]{6})`));
  assert.ok(match, `the layout's palette defines no ${name} colour`);
  return match[1];
}

// Opens the dashboard with `args` on a virtual screen of its own, both ended when the test `t`
// ends. Resolves to the session of startDashboard(), with `dir`, a scratch folder of the test.
export async function openDashboard(t, { args = [], env = {} } = {}) {
  const dir = scratchDir(t);
  const screen = await startVirtualScreen(SCREEN.width, SCREEN.height);
  t.after(() => screen.stop());
  const session = await startDashboard({
    display: screen.display,
    args,
    env: { CARD_PREVIEWS, ...env },
    eventsFile: path.join(dir, "events.log"),
  });
  t.after(() => session.stop());
  return { ...session, dir };
}

// Returns the boxes { left, top, right, bottom } of the cards in `picture`, in reading order.
export function cardBoxes(picture) {
  const { rows } = cardGrid(picture, paletteColor("grid-background"));
  return rows.flatMap((row) =>
    row.cards.map((card) => ({ left: card.left, right: card.right, top: row.top, bottom: row.bottom })),
  );
}

// Returns the middle of `box`.
export function middleOf(box) {
  return { x: Math.round((box.left + box.right) / 2), y: Math.round((box.top + box.bottom) / 2) };
}

function differsIn(before, after, box) {
  for (let y = box.top; y <= box.bottom; y += 1) {
    const from = (y * before.width + box.left) * 4;
    const to = (y * before.width + box.right + 1) * 4;
    if (!before.data.subarray(from, to).equals(after.data.subarray(from, to))) return true;
  }
  return false;
}

// Returns the indices of the cards in `boxes` whose pixels differ between the two pictures, and
// whether anything outside the cards differs.
export function changes(before, after, boxes) {
  const cards = boxes.flatMap((box, index) => (differsIn(before, after, box) ? [index] : []));
  const outside = { ...before, data: Buffer.from(before.data) };
  const afterOutside = { ...after, data: Buffer.from(after.data) };
  for (const box of boxes) {
    for (let y = box.top; y <= box.bottom; y += 1) {
      const from = (y * before.width + box.left) * 4;
      const to = (y * before.width + box.right + 1) * 4;
      outside.data.fill(0, from, to);
      afterOutside.data.fill(0, from, to);
    }
  }
  return { cards, outside: !outside.data.equals(afterOutside.data) };
}

// Returns the box of every pixel of the palette's colour `name` in `picture`, or null.
export function boxOfColor(picture, name) {
  return boundsOf(picture, rgb(paletteColor(name)));
}

// The header of the window above the grid: its state, the reason of a failed refresh, Refresh.
export function headerBox(picture, boxes) {
  return { left: 0, top: 0, right: picture.width - 1, bottom: Math.max(0, boxes[0].top - 14) };
}
