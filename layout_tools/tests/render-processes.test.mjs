// The render command's processes: its messages all out before it exits, Ctrl-C and SIGKILL
// leave nothing running, and a window that never settles or no display server is one line, not a
// hang.

import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { startVirtualScreen } from "../lib/live.mjs";
import { CARD_PREVIEWS, LAYOUT, RENDER, ROOT, lines, runRender, scratchDir } from "./helpers.mjs";
import {
  DISPLAY_LIMIT_SECONDS,
  GOOD_CARDS,
  SAMPLE_IMAGE,
  assertOutcome,
  descendantsOf,
  isRunning,
  runBounded,
} from "./render-bounds.mjs";

const RENDERER = path.join(ROOT, "layout_tools/render.mjs");

test("the renderer's messages are all out before the render exits", (t) => {
  const dir = scratchDir(t);
  writeFileSync(path.join(dir, "image.png"), readFileSync(SAMPLE_IMAGE).subarray(0, 100));
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, JSON.stringify({ cards: [{ title: "Cut", image: "image.png", notes: [{ body: "x" }] }] }));
  // A filter of the renderer's messages that takes its time: a line it passed on after the render
  // exited would miss the file, which is read the moment the render exits.
  const bin = path.join(dir, "bin");
  mkdirSync(bin);
  const grep = execFileSync("sh", ["-c", "command -v grep"], { encoding: "utf8" }).trim();
  writeFileSync(path.join(bin, "grep"), `#!/bin/sh\nsleep 1\nexec ${grep} "$@"\n`);
  chmodSync(path.join(bin, "grep"), 0o755);
  const run = runRender(
    [
      "-c",
      '"$0" "$@" 2>"$MESSAGES"; status=$?; cat "$MESSAGES"; exit "$status"',
      RENDER,
      path.join(dir, "out.png"),
      cards,
    ],
    { PATH: `${bin}:${process.env.PATH}`, MESSAGES: path.join(dir, "messages") },
    undefined,
    { command: ["sh"] },
  );
  assert.equal(run.status, 0, run.stdout);
  assert.match(run.stdout, /^render-dashboard: warning: .*cards\[0\] "Cut": image "image\.png" cannot be shown/);
});

test("an interrupted render stops at once and leaves nothing running", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // A server that never becomes ready keeps the render waiting until it is interrupted.
  const xvfb = path.join(dir, "slow-xvfb");
  writeFileSync(xvfb, "#!/bin/sh\nexec sleep 600\n");
  chmodSync(xvfb, 0o755);
  const child = spawn(RENDER, [path.join(dir, "out.png"), cards], {
    detached: true,
    stdio: "ignore",
    env: { ...process.env, CARD_PREVIEWS, XVFB: xvfb },
  });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const interrupted = Date.now();
  process.kill(child.pid, "SIGINT");
  const status = await new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  // Generous: the point is not waiting out the server's 10 s start, let alone the sleep.
  assert.ok(Date.now() - interrupted < 5000, `took ${Date.now() - interrupted} ms to stop`);
  assert.equal(status, 130);
  await new Promise((resolve) => setTimeout(resolve, 200));
  // The render's children share its process group; none may be left in it.
  assert.throws(() => process.kill(-child.pid, 0), { code: "ESRCH" }, "a child of the render is still running");
});

test("a render killed outright leaves neither its X server nor its node running", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // A picture that never comes keeps node waiting on ImageMagick's import, with the real X
  // server running, until the render is killed.
  const bin = path.join(dir, "bin");
  mkdirSync(bin);
  writeFileSync(path.join(bin, "import"), "#!/bin/sh\nexec sleep 600\n");
  chmodSync(path.join(bin, "import"), 0o755);
  const child = spawn(RENDER, [path.join(dir, "out.png"), cards], {
    stdio: "ignore",
    env: { ...process.env, CARD_PREVIEWS, PATH: `${bin}:${process.env.PATH}` },
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const commandOf = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  let below = [];
  for (let waited = 0; !below.some((pid) => isRunning(pid) && commandOf(pid) === "sleep"); waited += 100) {
    assert.ok(waited < 30_000, "the render never reached its picture");
    await new Promise((resolve) => setTimeout(resolve, 100));
    below = descendantsOf(child.pid);
  }
  assert.ok(
    below.some((pid) => commandOf(pid) === "node"),
    "no node below the render",
  );
  assert.ok(
    below.some((pid) => /^Xvfb/.test(commandOf(pid))),
    "no X server below the render",
  );

  // Whatever outlives a failure is not left to run on.
  t.after(() => {
    for (const pid of below.filter(isRunning)) process.kill(pid, "SIGKILL");
  });
  process.kill(child.pid, "SIGKILL");
  await exited;
  // Generous: the point is not waiting for the render's own time limits.
  for (let waited = 0; below.some(isRunning); waited += 100) {
    const left = below.filter(isRunning).map((pid) => `${pid} ${commandOf(pid)}`);
    assert.ok(waited < 5000, `still running 5 s after the render was killed: ${left.join(", ")}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
});

// The render takes its picture once two in a row are the same; a window that never gets there
// (here: pictures that always differ, from an ImageMagick that stamps each with the time) ends
// the render with one line instead of a hang.
test("a window that never settles gets one line", (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const bin = path.join(dir, "bin");
  mkdirSync(bin);
  writeFileSync(path.join(bin, "import"), "#!/bin/sh\ndate +%s%N\n");
  chmodSync(path.join(bin, "import"), 0o755);
  const out = path.join(dir, "out.png");
  const run = runBounded([out, cards], { PATH: `${bin}:${process.env.PATH}` });
  assertOutcome(run, 1, "render-dashboard: the window did not settle at 960x800 within 6s");
  assert.equal(existsSync(out), false, "a picture was written");
});

// The render asks the window for its size again until it has it; a window that never takes it
// (here: wider than an X window can be, which render-dashboard never asks for) ends the render
// with the same line instead of a hang. The renderer is run alone, on a screen of its own.
test("a window that never takes its size gets one line", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const rows = path.join(dir, "rows.json");
  writeFileSync(rows, execFileSync(CARD_PREVIEWS, [cards]));
  const screen = await startVirtualScreen(1280, 1024);
  t.after(() => screen.stop());
  const out = path.join(dir, "out.png");
  const run = spawnSync(
    "timeout",
    ["30", process.execPath, RENDERER, LAYOUT, rows, dir, out, "40000", "100", "cards.json", CARD_PREVIEWS],
    { encoding: "utf8", env: { ...process.env, DISPLAY: screen.display, SLINT_BACKEND: "winit-skia-software" } },
  );
  // The toolchain's line about the desktop's colour scheme, which render-dashboard drops.
  const stderr = run.stderr.replace(/^Error watching for xdg color schemes.*\n/m, "");
  assertOutcome({ ...run, stderr }, 1, "render-dashboard: the window did not settle at 40000x100 within 6s");
  assert.equal(existsSync(out), false, "a picture was written");
});

test("without a display server the render says how to get one, without hanging", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // Stand-ins for an X server: one that fails at once, one that never becomes ready.
  const server = (name, script) => {
    const file = path.join(dir, name);
    writeFileSync(file, `#!/bin/sh\n${script}\n`);
    chmodSync(file, 0o755);
    return file;
  };
  const cases = [
    {
      name: "no X server installed",
      xvfb: path.join(dir, "not-installed", "Xvfb"),
      message: /is not installed; install Xvfb \('apt-get install xvfb' on Debian\) or set XVFB$/,
    },
    {
      name: "X server that cannot start",
      xvfb: server("failing-xvfb", 'echo "no screens found" >&2; exit 1'),
      message: /did not start a display within \d+s \(no screens found\); check that it runs/,
    },
    {
      name: "X server that never becomes ready",
      xvfb: server("stuck-xvfb", "exec sleep 600"),
      message: /did not start a display within \d+s/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const out = path.join(dir, "out.png");
      // An unusable DISPLAY changes nothing: the command never draws on the caller's display.
      const run = runBounded([out, cards], { XVFB: c.xvfb, DISPLAY: ":9999" }, DISPLAY_LIMIT_SECONDS);
      assertOutcome(run, 1, /^render-dashboard: /);
      assert.match(lines(run.stderr)[0], c.message);
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
});
