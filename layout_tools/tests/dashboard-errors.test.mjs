// scripts/dashboard's answers to a wrong command line, a bad cards file and a machine without a
// display server: one line that names the problem and what to do, within seconds.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { DASHBOARD } from "../lib/live.mjs";
import { CARD_PREVIEWS, ROOT, TIMED_OUT, lines, scratchDir } from "./helpers.mjs";

// Each case must end well within this; none opens a window.
const LIMIT_SECONDS = 20;

function runDashboard(args, env) {
  const result = spawnSync("timeout", [String(LIMIT_SECONDS), DASHBOARD, ...args], {
    encoding: "utf8",
    env: { ...process.env, CARD_PREVIEWS, ...env },
  });
  if (result.error) throw result.error;
  return result;
}

test("--help prints the usage and what the pointer and keys do", () => {
  for (const option of ["--help", "-h"]) {
    const run = runDashboard([option], {});
    assert.equal(run.status, 0, run.stderr);
    assert.match(
      run.stdout,
      /^usage: \S*scripts\/dashboard \[--watch\] \[--sort modified\|title\|path\] \[--events FILE\] \[--theme light\|dark\] \[--\] \[CARDS\.json\|FOLDER\]\n/,
    );
    assert.match(run.stdout, /arrow keys/);
    assert.equal(run.stderr, "");
  }
});

test("--version prints one line and nothing else", () => {
  const version = readFileSync(path.join(ROOT, "VERSION"), "utf8").trim();
  const run = runDashboard(["--version"], { DISPLAY: "", WAYLAND_DISPLAY: "" });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, `dashboard ${version}\n`);
  assert.equal(run.stderr, "");
});

test("a wrong command line, a bad cards file or no display gets one line and a failure status", async (t) => {
  const dir = scratchDir(t);
  const good = path.join(dir, "good.json");
  writeFileSync(good, '{"cards": [{"title": "t", "image": null, "notes": []}]}');
  const broken = path.join(dir, "broken.json");
  writeFileSync(broken, '{"cards": [');
  const fifo = path.join(dir, "fifo.json");
  execFileSync("mkfifo", [fifo]);
  // A display whose socket cannot exist: no X server answers it, and no one else's is used.
  const deadDisplay = path.join(dir, "no-such-socket:0");
  const cases = [
    {
      name: "unknown option",
      args: ["--frobnicate"],
      status: 2,
      line: /^dashboard: unknown option --frobnicate; to name a file that starts with '-', put -- before it; see '\S*scripts\/dashboard --help'$/,
    },
    // A line break in an argument is shown escaped, so the message stays one line.
    {
      name: "option with a line break",
      args: ["--x\ny"],
      status: 2,
      line: /^dashboard: unknown option --x\\x0Ay; /,
    },
    {
      name: "two cards files",
      args: [good, broken],
      status: 2,
      line: /^dashboard: one cards file or folder only, got .*good\.json and .*broken\.json; see/,
    },
    {
      name: "--events without a file",
      args: ["--events"],
      status: 2,
      line: /^dashboard: --events needs a value: FILE; see/,
    },
    {
      name: "--events before an option",
      args: ["--events", "--watch"],
      status: 2,
      line: /^dashboard: --events needs a value: FILE; see/,
    },
    { name: "--watch with a value", args: ["--watch=yes"], status: 2, line: /^dashboard: --watch takes no value; see/ },
    {
      name: "--theme without a value",
      args: ["--theme"],
      status: 2,
      line: /^dashboard: --theme needs a value: light or dark; see/,
    },
    {
      name: "an unknown theme given with =",
      args: ["--theme=sepia", good],
      status: 2,
      line: /^dashboard: --theme sepia: give light or dark; see/,
    },
    // The installed launcher names the program by its name, and its man page.
    {
      name: "unknown option, installed",
      args: ["--bogus"],
      env: { DASHBOARD_INVOKED_AS: "dashboard" },
      status: 2,
      line: /^dashboard: unknown option --bogus; .*; see 'dashboard --help' or 'man dashboard'$/,
    },
    {
      name: "an unknown theme",
      args: ["--theme", "sepia", good],
      status: 2,
      line: /^dashboard: --theme sepia: give light or dark; see/,
    },
    {
      name: "missing cards file",
      args: [path.join(dir, "gone.json")],
      status: 1,
      line: /^dashboard: .*gone\.json: no such file or folder; give a cards file or a folder of notes \(see '\S*dashboard --help'\)$/,
    },
    {
      name: "--sort with a cards file",
      args: ["--sort", "title", good],
      status: 2,
      line: /^dashboard: --sort orders the notes of a folder; .*good\.json is a cards file, which keeps its order; see/,
    },
    {
      name: "an unknown order",
      args: ["--sort=size", dir],
      status: 2,
      line: /^dashboard: --sort size: give modified, title or path; see/,
    },
    // Refused before anything opens it, so no writer is waited for.
    {
      name: "a FIFO as the cards file",
      args: [fifo],
      status: 1,
      line: /^dashboard: .*fifo\.json is not a regular file; give a cards file or a folder of notes/,
    },
    // Read before any window opens, so even where none could.
    {
      name: "invalid cards file",
      args: [broken],
      env: { DISPLAY: deadDisplay },
      status: 1,
      line: /^dashboard: .*broken\.json: not valid JSON: parse error at line 1, column 12/,
    },
    {
      name: "no display set",
      args: [good],
      env: { DISPLAY: "", WAYLAND_DISPLAY: "" },
      status: 1,
      line: /^dashboard: no display server: neither DISPLAY nor WAYLAND_DISPLAY is set; .*'xvfb-run \S*scripts\/dashboard'$/,
    },
    // Both forms of an option with a value reach the window.
    {
      name: "--theme=dark, then a display that does not answer",
      args: ["--theme=dark", good],
      env: { DISPLAY: deadDisplay, WAYLAND_DISPLAY: "" },
      status: 1,
      line: /^dashboard: cannot open a window \(Failed to open connection to X server\)/,
    },
    {
      name: "no display, installed",
      args: [good],
      env: { DISPLAY: "", WAYLAND_DISPLAY: "", DASHBOARD_INVOKED_AS: "dashboard" },
      status: 1,
      line: /^dashboard: no display server: .*'xvfb-run dashboard'$/,
    },
    // The runtime itself aborted on each of these with a Rust panic.
    ...[
      ["SLINT_STYLE", "qt"],
      ["SLINT_SCALE_FACTOR", "1e40"],
      ["SLINT_SCALE_FACTOR", "inf"],
      ["SLINT_BACKEND", "linuxkms"],
      ["SLINT_SLOW_ANIMATIONS", "0"],
    ].map(([name, value]) => ({
      name: `${name}=${value}`,
      args: [good],
      env: { [name]: value, DISPLAY: deadDisplay },
      status: 2,
      line: new RegExp(`^dashboard: ${name}=${value}: not a value the window takes; give .*, or unset it$`),
    })),
    // Empty, it is no style at all, which the layout's compile refused: now the default style, so
    // the start goes on as far as the window.
    {
      name: "an empty SLINT_STYLE",
      args: [good],
      env: { SLINT_STYLE: "", DISPLAY: deadDisplay, WAYLAND_DISPLAY: "" },
      status: 1,
      line: /^dashboard: cannot open a window /,
    },
    {
      name: "display that does not answer",
      args: [good],
      env: { DISPLAY: deadDisplay, WAYLAND_DISPLAY: "" },
      status: 1,
      line: /^dashboard: cannot open a window \(Failed to open connection to X server\); .*'xvfb-run \S*scripts\/dashboard'$/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const run = runDashboard(c.args, c.env ?? {});
      assert.notEqual(run.status, TIMED_OUT, `still running after ${LIMIT_SECONDS}s`);
      assert.equal(run.status, c.status, run.stderr);
      const [line, ...rest] = lines(run.stderr);
      assert.deepEqual(rest, [], `more than one line:\n${run.stderr}`);
      assert.match(line, c.line);
      assert.equal(run.stdout, "");
    });
  }
});

test("a compiler switch the layout cannot be compiled with is dropped with a warning, and the start goes on", (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, '{"cards": [{"title": "t", "image": null, "notes": []}]}');
  // The runtime's compiler aborted on each; dropped, the layout compiles and the start goes on
  // as far as the window, which a display that cannot exist refuses.
  const run = runDashboard([cards], {
    SLINT_EMBED_RESOURCES: "true",
    SLINT_INLINING: "false",
    DISPLAY: path.join(dir, "no-such-socket:0"),
    WAYLAND_DISPLAY: "",
  });
  assert.equal(run.status, 1, run.stderr);
  const said = lines(run.stderr);
  assert.equal(said.length, 3, run.stderr);
  assert.match(said[0], /^dashboard: warning: SLINT_EMBED_RESOURCES=true: ignored, as it applies only to a layout /);
  assert.match(said[1], /^dashboard: warning: SLINT_INLINING=false: ignored, /);
  assert.match(said[2], /^dashboard: cannot open a window /);
});
