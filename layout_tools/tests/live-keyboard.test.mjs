// The live dashboard from the keyboard alone: Home, End and the page keys over many cards, Tab
// between the grid and the header with the focus always drawn, Enter on the grid, and the keys
// that close the window; and the window's class, which a desktop groups it by.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { waitFor } from "../lib/live.mjs";
import { scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, boxOfColor, openDashboard } from "./live-helpers.mjs";

// 200 cards: 67 rows, the last holding cards 198 and 199. The 960 x 800 window shows three rows
// whole, so a page is three rows.
const CARD_COUNT = 200;
// Longest the dashboard may take to exit after the key that closes it.
const EXIT_LIMIT_MS = 15_000;

function writeCards(dir, count) {
  const file = path.join(dir, "cards.json");
  const cards = Array.from({ length: count }, (_, index) => ({
    title: `Card ${index}`,
    image: null,
    notes: [{ aux_text: "", body: `Note of card ${index}` }],
  }));
  writeFileSync(file, JSON.stringify({ cards }));
  return file;
}

// Presses `key` and returns the events it reported, once `expected` have been.
async function eventsOfKey(dashboard, key, expected) {
  const reported = dashboard.events().length;
  const since = () => dashboard.events().slice(reported);
  dashboard.key(key);
  await waitFor(() => expected.every((line) => since().includes(line)), `the events ${expected.join(", ")} of ${key}`);
  // A key that reports nothing is given the time to report something wrong.
  if (expected.length === 0) await dashboard.picture();
  return since();
}

test(
  "Home, End, Page Up and Page Down move the selection over 200 cards",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t), CARD_COUNT)] });
    // Each step: the key and the events it reports.
    const steps = [
      ["End", ["selected 199"], "End with nothing selected"],
      ["End", [], "End on the last card"],
      ["Home", ["selected 0"]],
      ["Home", [], "Home on the first card"],
      ["Page_Up", [], "Page Up on the first row"],
      ["Page_Down", ["selected 9"], "Page Down: three rows, the same column"],
      ["Right", ["selected 10"]],
      ["Page_Down", ["selected 19"]],
      ["Page_Up", ["selected 10"]],
      ["Page_Up", ["selected 1"], "Page Up from the fourth row: the first row"],
      ["End", ["selected 199"]],
      ["Left", ["selected 198"]],
      ["Page_Up", ["selected 189"]],
      ["Right", ["selected 190"]],
      ["Page_Down", ["selected 199"], "Page Down into the shorter last row: its last card"],
      ["Page_Down", [], "Page Down on the last row"],
    ];
    for (const [number, [key, expected, name]] of steps.entries()) {
      await t.test(`${number + 1}: ${name ?? key}`, async () => {
        assert.deepEqual(await eventsOfKey(dashboard, key, expected), expected, "events reported");
      });
    }

    await t.test("the card End selects is scrolled into view", async () => {
      await eventsOfKey(dashboard, "Home", ["selected 0"]);
      await eventsOfKey(dashboard, "End", ["selected 199"]);
      const picture = await dashboard.picture();
      const grid = boxOfColor(picture, "grid-background");
      const selected = boxOfColor(picture, "selected-border");
      assert.ok(selected, "no card has the selected look");
      assert.ok(selected.top >= grid.top && selected.bottom <= grid.bottom, "the last card is not wholly in view");
    });
  },
);

test(
  "Tab and Shift+Tab move between the grid and Refresh, the focus always drawn; Enter on the grid opens details",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t), 9)] });
    // The ring around the grid, or around the details while the keys scroll them; a button with the
    // focus draws its own frame instead.
    const focusRingShown = async () => boxOfColor(await dashboard.picture(), "focus-ring") !== null;
    await eventsOfKey(dashboard, "Right", ["selected 0"]);
    assert.equal(await focusRingShown(), true, "the grid has the focus at the start, drawn");

    // Each step: the key, whether the focus ring shows after it, and the events it reports.
    const steps = [
      ["Tab", false, [], "Tab to Refresh"],
      ["Tab", true, [], "Tab from Refresh back to the grid"],
      ["Tab", false, []],
      ["shift+Tab", true, [], "Shift+Tab back to the grid"],
      ["shift+Tab", false, [], "Shift+Tab from the grid to Refresh"],
      [
        "Return",
        true,
        ["refresh-started", "refreshed 9"],
        "Enter on Refresh refreshes, and the focus returns to the grid",
      ],
      ["Tab", false, []],
      ["shift+Tab", true, []],
      ["Return", true, ["details-opened 0"], "Enter after Tab back opens the details, the keys on them"],
      ["Tab", false, [], "Tab in the details: to Close"],
      ["Return", true, ["details-closed"], "Enter on Close closes them, and the grid has the focus again"],
    ];
    for (const [number, [key, ringShown, expected, name]] of steps.entries()) {
      await t.test(`${number + 1}: ${name ?? key}`, async () => {
        assert.deepEqual(await eventsOfKey(dashboard, key, expected), expected, "events reported");
        assert.equal(await focusRingShown(), ringShown, "the focus ring");
      });
    }
  },
);

test(
  "Ctrl+Q and Ctrl+W close the window, wherever the focus is, and the dashboard exits 0",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const cases = [
      { keys: ["ctrl+q"], name: "Ctrl+Q on the grid" },
      { keys: ["ctrl+w"], name: "Ctrl+W on the grid" },
      { keys: ["Tab", "ctrl+q"], name: "Ctrl+Q on Refresh" },
      { keys: ["Right", "Return", "Tab", "ctrl+w"], name: "Ctrl+W on the details' Close" },
    ];
    for (const { keys, name } of cases) {
      await t.test(name, async (t) => {
        const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t), 3)] });
        for (const key of keys.slice(0, -1)) {
          dashboard.key(key);
          await dashboard.picture();
        }
        dashboard.key(keys.at(-1));
        const status = await Promise.race([dashboard.exited, sleep(EXIT_LIMIT_MS).then(() => "still running")]);
        assert.equal(status, 0, "the dashboard's exit status");
      });
    }
  },
);

test("the window's class is dashboard", { timeout: LIVE_TEST_LIMIT_MS }, async (t) => {
  const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t), 3)] });
  const said = execFileSync("xprop", ["-id", dashboard.windowId, "WM_CLASS"], {
    encoding: "utf8",
    env: { ...process.env, DISPLAY: dashboard.display },
    timeout: 10_000,
  });
  assert.match(said, /^WM_CLASS\(STRING\) = .*"dashboard"\n$/);
});
