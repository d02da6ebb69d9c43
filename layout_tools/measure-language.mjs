// measure-language [TIMES]
//
// Measures what a long LANGUAGE costs the programs: the render of the sample cards, and the live
// window's start until it shows them, each TIMES times (default 5) with a LANGUAGE of 20,000
// languages and as often without one, in turn, so that a busy machine weighs on both alike.
// Prints a Markdown table of the medians and their ratio, with the bound that the ratio is held
// to; a ratio past it is marked but never fails the run. Exits 1 when a render or a window fails.
//
// CARD_PREVIEWS names the card_previews program, as for the tests.

import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { ROOT, startDashboard, startVirtualScreen } from "./lib/live.mjs";

const TIMES = Number(process.argv[2] ?? 5);
if (!Number.isInteger(TIMES) || TIMES < 1) {
  console.error(`measure-language: ${process.argv[2]}: give TIMES as a whole number from 1 up`);
  process.exit(2);
}
const RENDER = path.join(ROOT, "scripts/render-dashboard");
const CARD_PREVIEWS = process.env.CARD_PREVIEWS ?? path.join(ROOT, "build/default/crates/app/tools/card_previews");
// How much slower a long LANGUAGE may make a program: no more than the noise of a shared machine.
const RATIO_BOUND = 1.2;
const RENDER_LIMIT_MS = 120_000;
// Longest the window's screen may live: it stands through every render and window of the run,
// which on a busy machine, or with a large TIMES, outlast the few minutes that bound a test's.
const SCREEN_LIMIT_SECONDS = 3600;

// 20,000 languages, each named by three letters as a language is, so that each could have a
// catalogue: 17,576 of them once and the first 2,424 again.
function longLanguage() {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  const names = [...letters].flatMap((a) => [...letters].flatMap((b) => [...letters].map((c) => a + b + c)));
  return [...names, ...names.slice(0, 20_000 - names.length)].join(":");
}

// Returns the median of `values`.
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const scratch = mkdtempSync(path.join(tmpdir(), "measure-language-"));
const screen = await startVirtualScreen(1280, 1024, SCREEN_LIMIT_SECONDS);
const environments = [
  { name: "without LANGUAGE", env: { LANGUAGE: "" } },
  { name: "with 20,000 languages", env: { LANGUAGE: longLanguage() } },
];

// Returns how long one render of the sample cards takes in `env`, in ms; throws when it fails.
function renderMs(env, number) {
  const started = performance.now();
  const run = spawnSync(RENDER, [path.join(scratch, `render-${number}.png`)], {
    env: { ...process.env, CARD_PREVIEWS, ...env },
    encoding: "utf8",
    timeout: RENDER_LIMIT_MS,
  });
  if (run.status !== 0) throw new Error(`the render failed (${run.status ?? run.signal}): ${run.stderr.trim()}`);
  return performance.now() - started;
}

// Resolves to how long the window takes in `env` until it shows the sample cards, in ms.
async function windowMs(env, number) {
  const started = performance.now();
  const dashboard = await startDashboard({
    display: screen.display,
    env: { CARD_PREVIEWS, ...env },
    eventsFile: path.join(scratch, `window-${number}.events`),
  });
  const shown = performance.now() - started;
  await dashboard.stop();
  return shown;
}

const rows = [];
let failed = false;
try {
  for (const [what, measure] of [
    ["a render of the sample cards", renderMs],
    ["the window's start until it shows them", windowMs],
  ]) {
    const times = environments.map(() => []);
    for (let number = 0; number < TIMES; number += 1) {
      for (const [index, { env }] of environments.entries()) {
        times[index].push(await measure(env, `${index}-${number}`));
      }
    }
    const [plain, long] = times.map(median);
    const ratio = long / plain;
    rows.push(
      `| ${what} | ${(plain / 1000).toFixed(2)} s ${environments[0].name}, ${(long / 1000).toFixed(2)} s ${environments[1].name}: x${ratio.toFixed(2)} | at most x${RATIO_BOUND} | ${ratio <= RATIO_BOUND ? "yes" : "NO"} |`,
    );
  }
} catch (error) {
  console.error(`measure-language: ${error.message}`);
  failed = true;
} finally {
  await screen.stop();
  rmSync(scratch, { recursive: true, force: true });
}

console.log(`| measure (median of ${TIMES}) | figure | bound | holds |`);
console.log("| --- | --- | --- | --- |");
for (const row of rows) console.log(row);
process.exit(failed ? 1 : 0);
