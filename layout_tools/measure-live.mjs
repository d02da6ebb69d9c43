// measure-live [REFRESHES]
//
// Measures the live dashboard under load, on a virtual screen of its own, and prints what it
// saw as a Markdown table: the resident size across REFRESHES (default 1000) refreshes of the
// sample cards, of a card with a 2000x2000 picture and of six cards sharing a picture (a PNG,
// then a JPEG) that is replaced before each refresh; the window with 100,000 cards opened,
// scrolled and refreshed; and with the details of a card with 100,000 notes, and of one note of
// 500,000 lines. Exits 1 when a resident size grows by more than a tenth across the refreshes or
// passes its bound.
//
// CARD_PREVIEWS names the card_previews program, as for the tests.

import { mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import jpeg from "jpeg-js";
import { PNG } from "pngjs";

import { ROOT, residentBytes, startDashboard, startVirtualScreen, waitFor } from "./lib/live.mjs";
import { growthRow, loadRow, report } from "./lib/measures.mjs";

const REFRESHES = Number(process.argv[2] ?? 1000);
if (!Number.isInteger(REFRESHES) || REFRESHES < 1) {
  console.error(`measure-live: ${process.argv[2]}: give REFRESHES as a whole number from 1 up`);
  process.exit(2);
}
// Refreshes before the first measure, so that the heap and the renderer's caches have settled.
const WARM_UP = Math.min(100, Math.floor(REFRESHES / 10));
const MANY = 100_000;
// The lines of one long note: 31 MB, within the 64 MiB of a cards file.
const LONG_NOTE_LINES = 500_000;
const SAMPLE_CARDS = path.join(ROOT, "crates/app/ui/samples/cards.json");
const CARD_PREVIEWS = process.env.CARD_PREVIEWS ?? path.join(ROOT, "build/default/crates/app/tools/card_previews");
// Longest the whole run's screen, and each window on it, may live: a thousand refreshes on a busy
// machine outlast the few minutes that bound a test's.
const SCREEN_LIMIT_SECONDS = 3 * 3600;
const WINDOW_LIMIT_SECONDS = 3600;

const scratch = mkdtempSync(path.join(tmpdir(), "measure-live-"));
const screen = await startVirtualScreen(1280, 1024, SCREEN_LIMIT_SECONDS);
const results = [];

// Opens the dashboard on `cards`; resolves to the session.
function open(cards, name) {
  return startDashboard({
    display: screen.display,
    args: [cards],
    env: { CARD_PREVIEWS },
    eventsFile: path.join(scratch, `${name}.events`),
    limitSeconds: WINDOW_LIMIT_SECONDS,
  });
}

// Resolves once the events hold `count` lines matching `pattern`.
function eventCount(dashboard, pattern, count, limitMs = 120_000) {
  return waitFor(
    () => dashboard.events().filter((line) => pattern.test(line)).length >= count,
    `${count} x ${pattern}`,
    limitMs,
  );
}

// Presses F5 `count` times, each once the refresh before has ended; `done` is how many refreshes
// the session has had so far. `beforeEach(number)`, when given, runs before each press.
async function refreshTimes(dashboard, count, done, beforeEach) {
  for (let number = done + 1; number <= done + count; number += 1) {
    beforeEach?.(number);
    dashboard.key("F5");
    await eventCount(dashboard, /^refreshed /, number);
  }
}

// Adds a row to the table; a bound that does not hold fails the run (see report()).
function record(row) {
  results.push(row);
}

// Measures the resident size across REFRESHES refreshes of `cards`, from the end of the warm-up;
// `beforeEach(number)`, when given, runs before each refresh.
async function measureRefreshes(name, cards, beforeEach) {
  const dashboard = await open(cards, name);
  try {
    await refreshTimes(dashboard, WARM_UP, 0, beforeEach);
    const before = residentBytes(dashboard.pid);
    await refreshTimes(dashboard, REFRESHES - WARM_UP, WARM_UP, beforeEach);
    const after = residentBytes(dashboard.pid);
    record(growthRow(`${name}: resident size after ${WARM_UP} and after ${REFRESHES} refreshes`, before, after));
  } finally {
    await dashboard.stop();
  }
}

// Returns a new file `name` in the scratch folder, holding `value` as JSON.
function writeJson(name, value) {
  const file = path.join(scratch, name);
  writeFileSync(file, JSON.stringify(value));
  return file;
}

// Returns the PNG bytes of a `size` x `size` gradient, its blue `blue`: a file that stays small
// while its pixels do not.
function gradient(size, blue) {
  const png = new PNG({ width: size, height: size });
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const at = (y * size + x) * 4;
      png.data[at] = x % 256;
      png.data[at + 1] = y % 256;
      png.data[at + 2] = blue;
      png.data[at + 3] = 255;
    }
  }
  return PNG.sync.write(png);
}

// A 2000x2000 picture.
function writeLargePicture() {
  const file = path.join(scratch, "large.png");
  writeFileSync(file, gradient(2000, 128));
  return file;
}

// Six cards that share one picture of `format` ("png" or "jpeg"), and what replaces that
// picture before each refresh: one of two pictures of 400x400 in turn, each written beside it
// and renamed into place, as a camera's snapshot is. Each refresh reads the picture anew, so each
// replaced one must be freed.
function changingPicture(format) {
  const toFormat = (bytes) => (format === "jpeg" ? jpeg.encode(PNG.sync.read(bytes), 90).data : bytes);
  const pictures = [toFormat(gradient(400, 0)), toFormat(gradient(400, 255))];
  const file = path.join(scratch, `snapshot.${format}`);
  writeFileSync(file, pictures[0]);
  const cards = writeJson(`changing-${format}.json`, {
    cards: Array.from({ length: 6 }, (_, index) => ({ title: `Camera ${index}`, image: file, notes: [] })),
  });
  const replace = (number) => {
    writeFileSync(`${file}.new`, pictures[number % 2]);
    renameSync(`${file}.new`, file);
  };
  return { cards, replace };
}

// Measures the window with MANY cards: opened, scrolled down 60 rows by the keys, refreshed.
async function measureManyCards() {
  const cards = writeJson("many-cards.json", {
    cards: Array.from({ length: MANY }, (_, index) => ({
      title: `Card ${index}`,
      image: null,
      notes: [{ aux_text: "", body: `About card ${index}` }],
    })),
  });
  const started = Date.now();
  const dashboard = await open(cards, "many-cards");
  try {
    const openedMs = Date.now() - started;
    const opened = residentBytes(dashboard.pid);
    dashboard.key("Right");
    await eventCount(dashboard, /^selected 0$/, 1);
    for (let step = 0; step < 60; step += 1) dashboard.key("Down");
    await eventCount(dashboard, /^selected 180$/, 1);
    await dashboard.picture();
    const scrolled = residentBytes(dashboard.pid);
    await refreshTimes(dashboard, 3, 0);
    await dashboard.picture();
    const refreshed = residentBytes(dashboard.pid);
    record(
      loadRow(`${MANY} cards: opened (in ${(openedMs / 1000).toFixed(1)} s), scrolled 60 rows, refreshed 3 times`, [
        opened,
        scrolled,
        refreshed,
      ]),
    );
  } finally {
    await dashboard.stop();
  }
}

// Measures the window with the details of a card of `notes` open and scrolled, as `what`.
async function measureDetails(name, what, notes) {
  const cards = writeJson(`${name}.json`, { cards: [{ title: what, image: null, notes }] });
  const dashboard = await open(cards, name);
  try {
    dashboard.key("Right");
    await eventCount(dashboard, /^selected 0$/, 1);
    const started = Date.now();
    dashboard.key("Return");
    await eventCount(dashboard, /^details-opened 0$/, 1);
    await dashboard.picture();
    const openedMs = Date.now() - started;
    for (let step = 0; step < 40; step += 1) dashboard.key("Down");
    await dashboard.picture();
    const resident = residentBytes(dashboard.pid);
    record(loadRow(`${what}: details opened (in ${(openedMs / 1000).toFixed(1)} s) and scrolled`, [resident]));
  } finally {
    await dashboard.stop();
  }
}

try {
  await measureRefreshes("sample cards", SAMPLE_CARDS);
  const picture = writeLargePicture();
  await measureRefreshes(
    "a card with a 2000x2000 picture",
    writeJson("large-picture.json", { cards: [{ title: "Large", image: picture, notes: [] }] }),
  );
  for (const format of ["png", "jpeg"]) {
    const changing = changingPicture(format);
    await measureRefreshes(
      `six cards sharing a ${format.toUpperCase()} replaced before each refresh`,
      changing.cards,
      changing.replace,
    );
  }
  await measureManyCards();
  await measureDetails(
    "many-notes",
    `a card of ${MANY} notes`,
    Array.from({ length: MANY }, (_, index) => ({ aux_text: "", body: `Note ${index + 1} of the card` })),
  );
  await measureDetails("long-note", `a note of ${LONG_NOTE_LINES} lines`, [
    {
      aux_text: "",
      body: Array.from(
        { length: LONG_NOTE_LINES },
        (_, index) => `Line ${index + 1} of the long note, which goes on.`,
      ).join("\n"),
    },
  ]);
} finally {
  await screen.stop();
  await sleep(100);
  rmSync(scratch, { recursive: true, force: true });
}

const { lines, status } = report(results);
for (const line of lines) console.log(line);
process.exit(status);
