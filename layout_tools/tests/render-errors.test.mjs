// The render command's answers to bad input and to a machine without a display server: one line
// that names the problem and what to do, never a hang.

import assert from "node:assert/strict";
import { chmodSync, existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { TIMED_OUT, lines, runRender, scratchDir } from "./helpers.mjs";

const GOOD_CARDS = '{"cards": [{"title": "t", "image": null, "notes": []}]}';
// Long enough for the render command's own wait for a display server, and then some.
const DISPLAY_LIMIT_SECONDS = 30;

test("a bad cards file gets one line naming the file and the problem", async (t) => {
  const dir = scratchDir(t);
  const cases = [
    {
      name: "not JSON",
      content: '{"cards": [',
      line: (cards) => `card_previews: ${cards}: not valid JSON: parse error at line 1, column 12`,
    },
    {
      name: "card without notes",
      content: '{"cards": [{"title": "t", "image": null}]}',
      line: (cards) => `card_previews: ${cards}: cards[0]: no "notes" field; add it, a list of notes`,
    },
    { name: "no such file", content: null, line: (cards) => `card_previews: ${cards}: cannot be read` },
    {
      name: "image that is not there",
      content: '{"cards": [{"title": "t", "image": "gone.png", "notes": []}]}',
      line: () => `render: ${path.join(dir, "gone.png")}: cannot be read as a PNG image`,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const cards = path.join(dir, `${c.name.replaceAll(" ", "-")}.json`);
      if (c.content !== null) writeFileSync(cards, c.content);
      const out = path.join(dir, "out.png");

      const run = runRender([out, cards]);
      assert.equal(run.status, 1, run.stderr);
      const [line, ...rest] = lines(run.stderr);
      assert.deepEqual(rest, [], `more than one line:\n${run.stderr}`);
      assert.ok(line.startsWith(c.line(cards)), line);
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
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
      const run = runRender([out, cards], { XVFB: c.xvfb, DISPLAY: ":9999" }, DISPLAY_LIMIT_SECONDS);
      assert.notEqual(run.status, TIMED_OUT, `still running after ${DISPLAY_LIMIT_SECONDS}s`);
      assert.equal(run.status, 1, run.stderr);
      const [line, ...rest] = lines(run.stderr);
      assert.deepEqual(rest, [], `more than one line:\n${run.stderr}`);
      assert.match(line, /^render-dashboard: /);
      assert.match(line, c.message);
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
});
