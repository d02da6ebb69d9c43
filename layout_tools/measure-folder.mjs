// measure-folder LARGE_FOLDER SMALL_FOLDER
//
// Measures the live dashboard on folders of notes (make them with the bench build's
// make_notes_folder), on a virtual screen of its own, and prints what it saw as a Markdown
// table: how soon the window shows its first screen of LARGE_FOLDER's cards, and the whole
// folder; the resident size of the window and its card_previews against SMALL_FOLDER's, per card
// beyond the small folder's; with --watch, the processor time that one saved note costs against
// the whole load's, and the processor time of five idle seconds. Each figure is printed with its
// bound and whether it holds; the run exits 1 only when a size passes its bound (a card more
// than 1 KB) or the watch runs while nothing changes, never for a slow figure.
//
// CARD_PREVIEWS names the card_previews program, as for the tests.

import { mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { ROOT, residentBytes, startDashboard, startVirtualScreen, waitFor } from "./lib/live.mjs";

const [largeFolder, smallFolder] = process.argv.slice(2);
if (!largeFolder || !smallFolder) {
  console.error("usage: measure-folder LARGE_FOLDER SMALL_FOLDER");
  process.exit(2);
}
const CARD_PREVIEWS = process.env.CARD_PREVIEWS ?? path.join(ROOT, "build/default/crates/app/tools/card_previews");
const TICKS_PER_SECOND = 100;
const FIRST_SCREEN_BOUND_MS = 1000;
const BYTES_PER_CARD_BOUND = 1024;
const ONE_NOTE_BOUND = 0.01;

const scratch = mkdtempSync(path.join(tmpdir(), "measure-folder-"));
const screen = await startVirtualScreen(1280, 1024);
const rows = [];
let failed = false;

// Adds a row to the table; a bound that does not hold fails the run when `fails`.
function record(what, figure, bound, holds, fails = false) {
  rows.push(`| ${what} | ${figure} | ${bound} | ${holds ? "yes" : "no"} |`);
  if (!holds && fails) failed = true;
}

// The process ids of `pid`'s children.
function childrenOf(pid) {
  return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(" ").filter(Boolean).map(Number);
}

// The process id of the card_previews --stream that the window `pid` runs.
function streamOf(pid) {
  return childrenOf(pid).find((child) => readFileSync(`/proc/${child}/cmdline`, "utf8").includes("--stream"));
}

// The processor time `pid` has used, in seconds.
function processorSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8")
    .replace(/^.*\) /, "")
    .split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
}

// The number of cards the events say were loaded.
const loadedCount = (dashboard) =>
  Number(
    dashboard
      .events()
      .find((line) => line.startsWith("loaded "))
      ?.split(" ")[1] ?? NaN,
  );

// Opens the dashboard on `folder` with --watch; resolves to { dashboard, shownMs, loadedMs, pictureMs }.
async function open(folder, name) {
  const started = Date.now();
  const dashboard = await startDashboard({
    display: screen.display,
    args: ["--watch", folder],
    env: { CARD_PREVIEWS },
    eventsFile: path.join(scratch, `${name}.events`),
  });
  const shownMs = Date.now() - started;
  await dashboard.picture();
  const pictureMs = Date.now() - started;
  await waitFor(() => dashboard.events().some((line) => line.startsWith("loaded ")), "the whole folder", 120_000);
  const loadedMs = Date.now() - started;
  return { dashboard, shownMs, pictureMs, loadedMs };
}

// The resident size of the window and its card_previews, once the folder is in and drawn.
async function residentOf(dashboard) {
  await dashboard.picture();
  return residentBytes(dashboard.pid) + residentBytes(streamOf(dashboard.pid));
}

// A note somewhere in the middle of `folder`.
function someNote(folder) {
  let dir = folder;
  for (;;) {
    const entries = readdirSync(dir)
      .filter((entry) => !entry.startsWith("."))
      .sort();
    const note = entries.find((entry) => entry.endsWith(".md"));
    if (note) return path.join(dir, note);
    dir = path.join(dir, entries[Math.floor(entries.length / 2)]);
  }
}

try {
  const large = await open(largeFolder, "large");
  const largeCards = loadedCount(large.dashboard);
  record(
    `${largeCards} notes: window shown (first screen drawn)`,
    `${large.shownMs} ms (${large.pictureMs} ms); whole folder in ${large.loadedMs} ms`,
    `first screen within ${FIRST_SCREEN_BOUND_MS} ms`,
    large.shownMs <= FIRST_SCREEN_BOUND_MS,
  );
  const largeResident = await residentOf(large.dashboard);
  const cardPreviews = streamOf(large.dashboard.pid);
  const processes = { card_previews: cardPreviews, window: large.dashboard.pid };
  const times = () => Object.fromEntries(Object.entries(processes).map(([name, pid]) => [name, processorSeconds(pid)]));
  const since = (before) =>
    Object.fromEntries(Object.entries(times()).map(([name, seconds]) => [name, seconds - before[name]]));
  const ms = (seconds) => `${(seconds * 1000).toFixed(0)} ms`;
  const load = times();

  // Idle: nothing changes for five seconds.
  const idleStart = times();
  await sleep(5000);
  const idle = since(idleStart);
  record(
    `${largeCards} notes watched, 5 s idle: processor time of card_previews (the watch); of the window`,
    `${ms(idle.card_previews)}; ${ms(idle.window)}`,
    "none for the watch",
    idle.card_previews === 0,
    true,
  );

  // One note saved.
  const note = someNote(largeFolder);
  const changesBefore = large.dashboard.events().filter((line) => line.startsWith("notes-changed")).length;
  const noteStart = times();
  const savedAt = Date.now();
  const now = new Date();
  utimesSync(note, now, now);
  await waitFor(
    () => large.dashboard.events().filter((line) => line.startsWith("notes-changed")).length > changesBefore,
    "the saved note shown",
  );
  const shownAfterMs = Date.now() - savedAt;
  await large.dashboard.picture();
  const saved = since(noteStart);
  const share = saved.card_previews / load.card_previews;
  record(
    "one saved note: processor time of card_previews / its whole load's; the window's / its whole load's (drawing the screen again included)",
    `${ms(saved.card_previews)} / ${ms(load.card_previews)} = ${(100 * share).toFixed(2)}%; ${ms(saved.window)} / ${ms(load.window)} = ${((100 * saved.window) / load.window).toFixed(2)}% (shown ${shownAfterMs} ms after the save; the clock counts in 10 ms steps)`,
    "at most 1% for card_previews",
    share <= ONE_NOTE_BOUND,
  );
  await large.dashboard.stop();

  const small = await open(smallFolder, "small");
  const smallCards = loadedCount(small.dashboard);
  const smallResident = await residentOf(small.dashboard);
  record(
    `${smallCards} notes, for comparison: window shown (first screen drawn)`,
    `${small.shownMs} ms (${small.pictureMs} ms)`,
    "-",
    true,
  );
  await small.dashboard.stop();
  const perCard = (largeResident - smallResident) / (largeCards - smallCards);
  record(
    `resident size, window and card_previews: ${largeCards} notes against ${smallCards}`,
    `${(largeResident / 2 ** 20).toFixed(0)} MiB against ${(smallResident / 2 ** 20).toFixed(0)} MiB: ${perCard.toFixed(0)} bytes a card`,
    `at most ${BYTES_PER_CARD_BOUND} bytes a card`,
    perCard <= BYTES_PER_CARD_BOUND,
    true,
  );
} finally {
  await screen.stop();
  await sleep(100);
  rmSync(scratch, { recursive: true, force: true });
}

console.log("| Measure | Figure | Bound | Holds |");
console.log("|---|---|---|---|");
for (const line of rows) console.log(line);
process.exit(failed ? 1 : 0);
