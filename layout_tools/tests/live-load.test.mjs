// The live dashboard's memory: refreshes leave its resident size where it was, and the details of
// a card with many notes cost no more than those in view. layout_tools/measure-live.mjs measures
// the same at a larger scale.

import assert from "node:assert/strict";
import path from "node:path";
import { renameSync, writeFileSync } from "node:fs";
import { test } from "node:test";

import jpeg from "jpeg-js";
import { PNG } from "pngjs";

import { residentBytes, waitFor, xdotool } from "../lib/live.mjs";
import { wordsIn } from "../lib/ocr.mjs";
import { ROOT, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, openDashboard } from "./live-helpers.mjs";

const SAMPLE_CARDS = path.join(ROOT, "crates/app/ui/samples/cards.json");
const MEGABYTE = 1024 * 1024;

// Presses F5 until the session has had `count` refreshes, each once the one before has ended;
// `beforeEach(number)`, when given, runs before each press.
async function refreshUntil(dashboard, count, beforeEach) {
  const done = () => dashboard.events().filter((line) => line.startsWith("refreshed ")).length;
  while (done() < count) {
    const before = done();
    beforeEach?.(before);
    dashboard.key("F5");
    await waitFor(() => done() > before, `refresh number ${before + 1}`);
  }
}

// Returns the bytes of a 400x400 picture of one colour, its red `red`, as a PNG or, when `format`
// is "jpeg", a JPEG: the two are decoded apart.
function picture(red, format) {
  const png = new PNG({ width: 400, height: 400 });
  for (let at = 0; at < png.data.length; at += 4) png.data.set([red, 90, 160, 255], at);
  return format === "jpeg" ? jpeg.encode(png, 90).data : PNG.sync.write(png);
}

// Six cards sharing a picture of `format` that is replaced before each refresh by one of two in
// turn, as a camera's snapshot is: each replaced picture must be freed. Kept for ever, each took
// 640 KB.
function changingPicture(t, format) {
  const dir = scratchDir(t);
  const file = path.join(dir, `snapshot.${format}`);
  const pictures = [picture(20, format), picture(230, format)];
  writeFileSync(file, pictures[1]);
  const cards = path.join(dir, "cards.json");
  writeFileSync(
    cards,
    JSON.stringify({
      cards: Array.from({ length: 6 }, (_, index) => ({ title: `Camera ${index}`, image: file, notes: [] })),
    }),
  );
  const replace = (number) => {
    writeFileSync(`${file}.new`, pictures[number % 2]);
    renameSync(`${file}.new`, file);
  };
  return { cards, replace };
}

// Opens the dashboard on cards file `file`, selects its first card and opens its details; returns
// the dashboard and its resident size before the details opened.
async function openFirstCardsDetails(t, file) {
  const dashboard = await openDashboard(t, { args: [file] });
  dashboard.key("Right");
  await dashboard.waitForEvent("selected 0");
  await dashboard.picture();
  const grid = residentBytes(dashboard.pid);
  dashboard.key("Return");
  await dashboard.waitForEvent("details-opened 0");
  return { dashboard, grid };
}

test("a hundred refreshes leave the resident size within a tenth", { timeout: 3 * LIVE_TEST_LIMIT_MS }, async (t) => {
  const cases = [
    { name: "the sample cards, pictures and all", make: () => ({ cards: SAMPLE_CARDS }) },
    { name: "six cards sharing a PNG replaced before each refresh", make: (t) => changingPicture(t, "png") },
    { name: "six cards sharing a JPEG replaced before each refresh", make: (t) => changingPicture(t, "jpeg") },
  ];
  for (const c of cases) {
    await t.test(c.name, { timeout: LIVE_TEST_LIMIT_MS }, async (t) => {
      const { cards, replace } = c.make(t);
      const dashboard = await openDashboard(t, { args: [cards] });
      await refreshUntil(dashboard, 10, replace);
      const before = residentBytes(dashboard.pid);
      await refreshUntil(dashboard, 110, replace);
      const after = residentBytes(dashboard.pid);
      assert.ok(after <= before * 1.1, `${Math.round(before / MEGABYTE)} MB -> ${Math.round(after / MEGABYTE)} MB`);
    });
  }
});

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
    const { dashboard, grid } = await openFirstCardsDetails(t, file);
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

test(
  "the details of one note of 500,000 lines lay out its first part only, and say how much is left out",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const file = path.join(scratchDir(t), "cards.json");
    const body = Array.from({ length: 500_000 }, (_, index) => `Line ${index + 1} of a note that goes on and on.`).join(
      "\n",
    );
    writeFileSync(
      file,
      JSON.stringify({ cards: [{ title: "One long note", image: null, notes: [{ aux_text: "", body }] }] }),
    );
    const { dashboard, grid } = await openFirstCardsDetails(t, file);
    // Each press scrolls 40 pixels: far past the end of the part shown.
    xdotool(dashboard.display, "key", "--repeat", "800", "--delay", "1", "Down");
    const end = await dashboard.picture();
    const details = residentBytes(dashboard.pid);
    // Laid out whole, the note took from 450 MB to 2.1 GB, and half a minute.
    assert.ok(
      details - grid < 64 * MEGABYTE,
      `${Math.round(grid / MEGABYTE)} MB -> ${Math.round(details / MEGABYTE)} MB`,
    );
    const bottom = { left: 0, top: Math.floor(end.height * 0.75), right: end.width - 1, bottom: end.height - 1 };
    const words = wordsIn(end, bottom, dashboard.dir);
    for (const word of ["1000", "shown", "499000"]) assert.ok(words.includes(word), `read: ${words.join(" ")}`);
  },
);
