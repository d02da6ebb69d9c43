// What the tests of the live dashboard share: a dashboard on a virtual screen of the test's own,
// ended with the test however it ends, and the cards read back from pictures of its window.

import assert from "node:assert/strict";
import path from "node:path";

import { startDashboard, startVirtualScreen } from "../lib/live.mjs";
import { boundsOf, cardGrid, rgb } from "../lib/picture.mjs";
import { CARD_PREVIEWS, LAYOUT_FACTS, scratchDir, themeColor } from "./helpers.mjs";

// The virtual screen is larger than the window (960 x 800 at its top left), so that the pointer
// can rest off the window.
const SCREEN = { width: 1280, height: 1024 };
// Longest one live test may take, its dashboard's start included: a bound on a hang, set for a
// loaded machine of two cores, where one test has taken over a minute.
export const LIVE_TEST_LIMIT_MS = 200_000;

// Returns the colour `name` of the layout's theme, as "#rrggbb".
export function paletteColor(name) {
  return themeColor(name);
}

// Opens the dashboard with `args` (and `escapedName` and `windowTitle`, see startDashboard()) on a virtual screen
// of its own, both ended when the test `t` ends. Resolves to the session of startDashboard(),
// with `dir`, a scratch folder of the test, and `display`, the virtual screen's.
export async function openDashboard(t, { args = [], env = {}, escapedName, windowTitle } = {}) {
  const dir = scratchDir(t);
  const screen = await startVirtualScreen(SCREEN.width, SCREEN.height);
  t.after(() => screen.stop());
  const session = await startDashboard({
    display: screen.display,
    args,
    env: { CARD_PREVIEWS, ...env },
    eventsFile: path.join(dir, "events.log"),
    escapedName,
    windowTitle,
  });
  t.after(() => session.stop());
  return { ...session, dir, display: screen.display };
}

// Returns the width of the grid's scroll bar, in pixels, as the layout's theme gives it.
export function scrollBarWidth() {
  return LAYOUT_FACTS.theme.light["scroll-bar-width"];
}

// Returns the boxes { left, top, right, bottom } of the cards in `picture`, in reading order. The
// scroll bar, in a strip of its own beside the cards, is narrower than its strip and no card.
export function cardBoxes(picture) {
  const { rows } = cardGrid(picture, paletteColor("grid-background"));
  return rows.flatMap((row) =>
    row.cards
      .filter((card) => card.right - card.left + 1 > scrollBarWidth())
      .map((card) => ({ left: card.left, right: card.right, top: row.top, bottom: row.bottom })),
  );
}

// Returns the middle of `box`.
export function middleOf(box) {
  return { x: Math.round((box.left + box.right) / 2), y: Math.round((box.top + box.bottom) / 2) };
}

// Fewer differing pixels than this are the renderer's anti-aliasing of a partly redrawn corner,
// not a change of look: the smallest change of look, a card's border, is hundreds of pixels.
const CHANGED_PIXELS = 16;

// Returns how many pixels of `box` (all of the picture when null) differ between the pictures,
// leaving out the pixels of `skipped` boxes.
function differingPixels(before, after, box, skipped = []) {
  const area = box ?? { left: 0, top: 0, right: before.width - 1, bottom: before.height - 1 };
  const isSkipped = (x, y) => skipped.some((s) => s.left <= x && x <= s.right && s.top <= y && y <= s.bottom);
  let count = 0;
  for (let y = area.top; y <= area.bottom; y += 1) {
    for (let x = area.left; x <= area.right; x += 1) {
      const at = (y * before.width + x) * 4;
      if (before.data.readUInt32BE(at) === after.data.readUInt32BE(at) || isSkipped(x, y)) continue;
      count += 1;
    }
  }
  return count;
}

// Returns the indices of the cards in `boxes` whose look differs between the two pictures, and
// whether anything outside the cards differs.
export function changes(before, after, boxes) {
  return {
    cards: boxes.flatMap((box, index) => (differingPixels(before, after, box) >= CHANGED_PIXELS ? [index] : [])),
    outside: differingPixels(before, after, null, boxes) >= CHANGED_PIXELS,
  };
}

// Runs `steps` on `dashboard`, whose cards lie in `boxes`, one subtest of `t` each, and resolves
// once all have run. A step does what a person does (`act()`, or presses `key`), waits for the
// `events` it must report, and checks that exactly the cards `changed` (their indices) changed
// their look, that nothing outside the cards did, and that the window reported just `events`.
// Each subtest is named by its number and the step's `name` (by default, its key).
export async function runSteps(t, dashboard, boxes, steps) {
  let before = await dashboard.picture();
  for (const [number, step] of steps.entries()) {
    await t.test(`${number + 1}: ${step.name ?? step.key}`, async () => {
      const reported = dashboard.events().length;
      if (step.act) step.act();
      else dashboard.key(step.key);
      for (const line of step.events) await dashboard.waitForEvent(line);
      const after = await dashboard.picture();
      const seen = changes(before, after, boxes);
      assert.deepEqual(seen.cards, step.changed, "cards that changed");
      assert.equal(seen.outside, false, "something outside the cards changed");
      assert.deepEqual(dashboard.events().slice(reported), step.events, "events reported");
      before = after;
    });
  }
}

// Returns the box of every pixel of the palette's colour `name` in `picture`, or null.
export function boxOfColor(picture, name) {
  return boundsOf(picture, rgb(paletteColor(name)));
}

// The header of the window above the grid: its state, the reason of a failed refresh, Refresh.
export function headerBox(picture, boxes) {
  return { left: 0, top: 0, right: picture.width - 1, bottom: Math.max(0, boxes[0].top - 14) };
}
