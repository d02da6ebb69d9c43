// What the tests of the render command against hostile input share: running it bounded in time
// and memory, and stating how a run ended. A hang or a runaway read breaks the bounds and fails
// the case.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

import { CARD_PREVIEWS, RENDER, ROOT, TIMED_OUT, lines, runRender } from "./helpers.mjs";

export const GOOD_CARDS = '{"cards": [{"title": "t", "image": null, "notes": []}]}';
// Long enough for the render command's own wait for a display server, and then some.
export const DISPLAY_LIMIT_SECONDS = 30;
// Far above what a render takes (under 1 GiB of address space), far below what decoding a
// device or a 20000 x 20000 image would.
export const MEMORY_LIMIT_BYTES = 2 * 1024 ** 3;
export const SAMPLE_IMAGE = path.join(ROOT, "crates/app/ui/samples/images/harbour.png");

// A sanitizer build of card_previews reserves terabytes of address space up front; there the
// sanitizer runtime bounds its memory instead, and the rest of the render goes unbounded.
export const SANITIZED = process.env.CARD_PREVIEWS_SANITIZED === "1";
export const BOUNDED_RENDER = SANITIZED ? [RENDER] : ["prlimit", `--as=${MEMORY_LIMIT_BYTES}`, "--", RENDER];
export const BOUNDED_ENV = SANITIZED
  ? {
      ASAN_OPTIONS: [process.env.ASAN_OPTIONS, "max_allocation_size_mb=256:hard_rss_limit_mb=1024"]
        .filter(Boolean)
        .join(":"),
    }
  : {};

// Runs the render command with `args` under the memory bound and a time bound.
export function runBounded(args, env = {}, limitSeconds = undefined) {
  return runRender(args, { ...BOUNDED_ENV, ...env }, limitSeconds, { command: BOUNDED_RENDER });
}

// Starts the render command with `args` and extra `env`, bounded in time, beside others; resolves
// to { status, stdout, stderr } once it ends, stdout left empty.
export function renderAtOnce(args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn("timeout", ["60", RENDER, ...args], { env: { ...process.env, CARD_PREVIEWS, ...env } });
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    child.on("close", (status) => resolve({ status, stdout: "", stderr }));
  });
}

// Returns `name` as a file name: its letters and digits, joined by dashes.
export function slug(name) {
  return name.replace(/[^\p{L}\p{N}]+/gu, "-");
}

// Asserts that `run` ended with `status` and printed one line on standard error starting with
// `start` (a string, or a RegExp to match), or nothing when `start` is null.
export function assertOutcome(run, status, start) {
  assert.notEqual(run.status, TIMED_OUT, "the render hung");
  assert.equal(run.status, status, run.stderr);
  const printed = lines(run.stderr);
  if (start === null) {
    assert.deepEqual(printed, []);
    return;
  }
  assert.equal(printed.length, 1, `not one line:\n${run.stderr}`);
  if (start instanceof RegExp) assert.match(printed[0], start);
  else assert.ok(printed[0].startsWith(start), `${printed[0]}\ndoes not start with\n${start}`);
}

// Returns the processes below `pid`, children first, read from /proc.
export function descendantsOf(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended while the list was read
    }
    // The fields after the command's name, which may hold spaces and parentheses itself.
    const [, parent] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    children.set(Number(parent), [...(children.get(Number(parent)) ?? []), Number(entry)]);
  }
  const found = [];
  for (let queue = [pid]; queue.length > 0; ) {
    const next = children.get(queue.shift()) ?? [];
    found.push(...next);
    queue.push(...next);
  }
  return found;
}

// Returns whether the process `pid` runs.
export function isRunning(pid) {
  try {
    // A process that ended but was not waited for yet is a zombie: it no longer runs.
    return !/^\S+ \(.*\) Z/s.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}
