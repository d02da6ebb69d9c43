// The live dashboard on a folder of notes: it opens the folder, the filter leaves the cards that
// hold what is typed, Ctrl+Enter and a double-click open the selected note through xdg-open, and
// with --watch a note added to the folder shows, after a refresh that failed too.

import assert from "node:assert/strict";
import { chmodSync, cpSync, existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { waitFor, xdotool } from "../lib/live.mjs";
import { ROOT, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, cardBoxes, middleOf, openDashboard } from "./live-helpers.mjs";

const SAMPLE_NOTES = path.join(ROOT, "crates/app/ui/samples/notes");
const SAMPLE_NOTE_COUNT = 9;

// A stand-in xdg-open in a folder of its own, which writes how many arguments it got and each on
// a line of its own to the file `record`.
function standInXdgOpen(dir) {
  const bin = path.join(dir, "bin");
  const record = path.join(dir, "opened");
  mkdirSync(bin);
  writeFileSync(
    path.join(bin, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > '${record}.part' && mv '${record}.part' '${record}'\n`,
  );
  chmodSync(path.join(bin, "xdg-open"), 0o755);
  return { bin, record };
}

test(
  "a folder of notes: filter, open a note by Ctrl+Enter and by a double-click, a new note shows",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dir = scratchDir(t);
    const notes = path.join(dir, "Notes");
    cpSync(SAMPLE_NOTES, notes, { recursive: true });
    const { bin, record } = standInXdgOpen(dir);
    const dashboard = await openDashboard(t, {
      args: ["--watch", notes],
      env: { PATH: `${bin}:${process.env.PATH}` },
    });
    await dashboard.waitForEvent(`loaded ${SAMPLE_NOTE_COUNT}`);
    const type = (text) => xdotool(dashboard.display, "type", "--delay", "40", text);
    const opened = async (file) => {
      await waitFor(() => existsSync(record), `xdg-open run on ${file}`);
      const recorded = readFileSync(record, "utf8");
      rmSync(record);
      return recorded;
    };

    await t.test("/ opens the filter, and typing leaves the cards that hold the text", async () => {
      dashboard.key("slash");
      type("PIER");
      await dashboard.waitForEvent("filtered 1");
      assert.equal(cardBoxes(await dashboard.picture()).length, 1, "one card on screen");
    });

    await t.test("Ctrl+Enter opens the selected note, its path xdg-open's one argument", async () => {
      dashboard.key("Return");
      dashboard.key("Right");
      await dashboard.waitForEvent("selected 0");
      dashboard.key("ctrl+Return");
      await dashboard.waitForEvent("note-opened Harbour survey.md");
      assert.equal(await opened("Harbour survey.md"), `1\n${path.join(notes, "Harbour survey.md")}\n`);
    });

    await t.test("Escape in the filter clears it: every card shows again", async () => {
      dashboard.key("ctrl+f");
      dashboard.key("Escape");
      await dashboard.waitForEvent(`filtered ${SAMPLE_NOTE_COUNT}`);
    });

    await t.test("with --watch, a note written into the folder shows, the newest first", async () => {
      writeFileSync(path.join(notes, "-Fresh.md"), "# Fresh arrival\n\nWritten while the window was open.\n");
      await dashboard.waitForEvent(`notes-changed ${SAMPLE_NOTE_COUNT + 1}`);
    });

    await t.test("a double-click opens the card's note, a name starting with - and all", async () => {
      const first = middleOf(cardBoxes(await dashboard.picture())[0]);
      xdotool(dashboard.display, "mousemove", "--window", dashboard.windowId, String(first.x), String(first.y));
      xdotool(dashboard.display, "click", "--repeat", "2", "--delay", "80", "1");
      await dashboard.waitForEvent("note-opened -Fresh.md");
      assert.equal(await opened("-Fresh.md"), `1\n${path.join(notes, "-Fresh.md")}\n`);
    });
    assert.equal(dashboard.running(), true);
  },
);

test(
  "a refresh that fails keeps the cards read before and their watch: the next saved note shows",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dir = scratchDir(t);
    const notes = path.join(dir, "Notes");
    cpSync(SAMPLE_NOTES, notes, { recursive: true });
    // The window is given a link to the folder, which each refresh follows anew.
    const link = path.join(dir, "Linked");
    const pointLinkAt = (target) => {
      rmSync(link, { force: true });
      symlinkSync(target, link);
    };
    pointLinkAt(notes);
    const dashboard = await openDashboard(t, { args: ["--watch", link] });
    await dashboard.waitForEvent(`loaded ${SAMPLE_NOTE_COUNT}`);

    pointLinkAt(path.join(dir, "Gone"));
    dashboard.key("F5");
    const refreshed = await waitFor(
      () => dashboard.events().find((line) => /^(refreshed|refresh-failed) /.test(line)),
      "the refresh",
    );
    assert.ok(refreshed.startsWith(`refresh-failed `) && refreshed.includes(`${link} is not one`), refreshed);
    assert.match(dashboard.stderr(), /^dashboard: .*Linked is not one.*; the cards read before stay on screen$/m);

    pointLinkAt(notes);
    writeFileSync(path.join(notes, "Fresh.md"), "# Fresh arrival\n\nWritten after the refresh failed.\n");
    await dashboard.waitForEvent(`notes-changed ${SAMPLE_NOTE_COUNT + 1}`);
    assert.equal(dashboard.running(), true);
  },
);
