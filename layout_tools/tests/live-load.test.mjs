// The live dashboard's memory: refreshes leave its resident size where it was, and the details of
// a card with many notes cost no more than those in view. layout_tools/measure-live.mjs measures
// the same at a larger scale.

import assert from "node:assert/strict";
import path from "node:path";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { residentBytes, waitFor } from "../lib/live.mjs";
import { ROOT, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, openDashboard } from "./live-helpers.mjs";

const SAMPLE_CARDS = path.join(ROOT, "crates/app/ui/samples/cards.json");
const MEGABYTE = 1024 * 1024;

// Presses F5 until the session has had `count` refreshes, each once the one before has ended.
async function refreshUntil(dashboard, count) {
  const done = () => dashboard.events().filter((line) => line.startsWith("refreshed ")).length;
  while (done() < count) {
    const before = done();
    dashboard.key("F5");
    await waitFor(() => done() > before, `refresh number ${before + 1}`);
  }
}

test(
  "a hundred refreshes of the sample cards, pictures and all, leave the resident size within a tenth",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [SAMPLE_CARDS] });
    await refreshUntil(dashboard, 10);
    const before = residentBytes(dashboard.pid);
    await refreshUntil(dashboard, 110);
    const after = residentBytes(dashboard.pid);
    assert.ok(after <= before * 1.1, `${Math.round(before / MEGABYTE)} MB -> ${Math.round(after / MEGABYTE)} MB`);
  },
);

test(
  "the details of a card with 20,000 notes take memory for the notes in view only",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const file = path.join(scratchDir(t), "cards.json");
    const notes = Array.from({ length: 20_000 }, (_, index) => ({
      aux_text: "",
      body: `Note ${index + 1} of the card`,
    }));
    writeFileSync(file, JSON.stringify({ cards: [{ title: "Many notes", image: null, notes }] }));
    const dashboard = await openDashboard(t, { args: [file] });
    dashboard.key("Right");
    await dashboard.waitForEvent("selected 0");
    await dashboard.picture();
    const grid = residentBytes(dashboard.pid);
    dashboard.key("Return");
    await dashboard.waitForEvent("details-opened 0");
    for (let step = 0; step < 20; step += 1) dashboard.key("Down");
    await dashboard.picture();
    const details = residentBytes(dashboard.pid);
    // Laid out whole, the notes took about 35 KB each: 700 MB here.
    assert.ok(
      details - grid < 64 * MEGABYTE,
      `${Math.round(grid / MEGABYTE)} MB -> ${Math.round(details / MEGABYTE)} MB`,
    );
  },
);
