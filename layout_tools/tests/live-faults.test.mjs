// The live dashboard under faults of its surroundings: an events file that cannot be written, a
// cards file behind a link, saved without pause, or whose folder is removed and made again. The
// window stays, says what went wrong in one line, and reads the cards again when it can.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { test } from "node:test";

import { startDashboard, startVirtualScreen, waitFor } from "../lib/live.mjs";
import { CARD_PREVIEWS, ROOT, lines, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, openDashboard } from "./live-helpers.mjs";

// Returns the text of a cards file of `count` cards without images or notes.
function cardsText(count) {
  return JSON.stringify({
    cards: Array.from({ length: count }, (_, index) => ({ title: `Card ${index}`, image: null, notes: [] })),
  });
}

test(
  "an events file that cannot be written costs one warning line, never the window",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dir = scratchDir(t);
    const cards = path.join(dir, "cards.json");
    writeFileSync(cards, cardsText(2));
    const planted = path.join(dir, "planted-target");
    writeFileSync(planted, "kept\n");
    const cases = [
      { name: "a device that is always full", events: () => "/dev/full", reason: "is not a regular file" },
      { name: "a folder", events: () => dir, reason: "is a folder" },
      { name: "a FIFO that no one reads", events: () => fifo(path.join(dir, "fifo")), reason: "is not a regular file" },
      {
        name: "a link planted at its name",
        events: () => link(planted, path.join(dir, "link")),
        reason: "is a link, which is not followed",
      },
      {
        name: "a file in a folder that does not exist",
        events: () => path.join(dir, "gone", "events.log"),
        reason: "its folder does not exist",
      },
    ];
    for (const c of cases) {
      await t.test(c.name, async (caseContext) => {
        const events = c.events();
        // A screen of its own: a server whose last client has just gone resets, and refuses
        // clients meanwhile.
        const screen = await startVirtualScreen(1280, 1024);
        caseContext.after(() => screen.stop());
        const dashboard = await startDashboard({
          display: screen.display,
          args: [cards],
          env: { CARD_PREVIEWS },
          eventsFile: events,
          logged: false,
        });
        try {
          dashboard.key("Right");
          dashboard.key("F5");
          await dashboard.picture();
          assert.ok(dashboard.running(), `the window is gone:\n${dashboard.stderr()}`);
          assert.deepEqual(lines(dashboard.stderr()), [
            `dashboard: warning: --events ${events}: ${c.reason}; events are not logged, the window goes on`,
          ]);
        } finally {
          await dashboard.stop();
        }
      });
    }
    assert.equal(readFileSync(planted, "utf8"), "kept\n", "the link's target was written to");
  },
);

test(
  "a write to the events file that fails costs one warning line; the window goes on",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dir = scratchDir(t);
    // 1000 bytes of the 1024 the dashboard may write to a file: room for "shown 2" and
    // "selected 0", none for what follows.
    const events = path.join(dir, "events.log");
    writeFileSync(events, `${"x".repeat(999)}\n`);
    const screen = await startVirtualScreen(1280, 1024);
    t.after(() => screen.stop());
    const dashboard = await startDashboard({
      display: screen.display,
      args: [writeCardsIn(dir, 2)],
      env: { CARD_PREVIEWS },
      eventsFile: events,
      fileSizeLimitKiB: 1,
    });
    t.after(() => dashboard.stop());
    dashboard.key("Right");
    await dashboard.waitForEvent("selected 0");
    dashboard.key("F5");
    dashboard.key("Right");
    await dashboard.picture();
    await sleep(500);
    assert.ok(dashboard.running(), `the window is gone:\n${dashboard.stderr()}`);
    assert.deepEqual(lines(dashboard.stderr()), [
      `dashboard: warning: --events ${events}: is as large as this process may make a file; events are not logged, the window goes on`,
    ]);
    assert.deepEqual(dashboard.events().slice(1), ["shown 2", "selected 0"]);
  },
);

test(
  "the events folder removed while the window runs leaves the window running",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [writeCardsIn(scratchDir(t), 3)] });
    rmSync(dashboard.dir, { recursive: true, force: true });
    dashboard.key("Right");
    dashboard.key("F5");
    await dashboard.picture();
    await sleep(500);
    assert.ok(dashboard.running(), `the window is gone:\n${dashboard.stderr()}`);
    assert.equal(dashboard.stderr(), "");
  },
);

// Returns a new cards file of `count` cards in `dir`.
function writeCardsIn(dir, count) {
  const file = path.join(dir, "cards.json");
  writeFileSync(file, cardsText(count));
  return file;
}

// Returns `file`, made a FIFO.
function fifo(file) {
  execFileSync("mkfifo", [file]);
  return file;
}

// Returns `file`, made a link to `target`.
function link(target, file) {
  symlinkSync(target, file);
  return file;
}

test(
  "--watch keeps watching through a removed folder, a switched link and saves without pause",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const root = scratchDir(t);
    const folder = path.join(root, "cards");
    mkdirSync(folder);
    writeFileSync(path.join(folder, "two.json"), cardsText(2));
    writeFileSync(path.join(folder, "five.json"), cardsText(5));
    const cards = link("two.json", path.join(folder, "cards.json"));
    const dashboard = await openDashboard(t, { args: ["--watch", cards] });
    let refreshes = 0;
    const nextRefresh = (limitMs) => {
      refreshes += 1;
      const number = refreshes;
      return waitFor(
        () => dashboard.events().filter((line) => /^(refreshed|refresh-failed) /.test(line))[number - 1],
        `refresh number ${number}`,
        limitMs,
      );
    };

    await t.test("the link switched to another file is followed", async () => {
      const switched = path.join(root, "switched");
      symlinkSync("five.json", switched);
      renameSync(switched, path.join(folder, "cards.json"));
      assert.equal(await nextRefresh(), "refreshed 5");
      dashboard.key("F5");
      assert.equal(await nextRefresh(), "refreshed 5");
    });

    await t.test("the folder removed is an error; made again, it is read again", async () => {
      rmSync(folder, { recursive: true });
      assert.match(await nextRefresh(), /^refresh-failed /);
      mkdirSync(folder);
      writeFileSync(path.join(folder, "cards.json"), cardsText(4));
      assert.equal(await nextRefresh(), "refreshed 4");
    });

    await t.test("a file saved every 50 ms is read while the saves go on", async () => {
      const file = path.join(folder, "cards.json");
      const before = dashboard.events().length;
      const refreshedDuringSaves = async () => {
        for (let save = 0; save < 200; save += 1) {
          writeFileSync(file, cardsText(6 + (save % 2)));
          await sleep(50);
          if (
            dashboard
              .events()
              .slice(before)
              .some((line) => /^refreshed [67]$/.test(line))
          )
            return true;
        }
        return false;
      };
      assert.ok(
        await refreshedDuringSaves(),
        `no refresh in 10 s of saves: ${dashboard.events().slice(before).join(", ")}`,
      );
    });
    assert.ok(dashboard.running());
  },
);

test(
  "a cards file in a folder whose name is not UTF-8 opens, its images with it, and refreshes, by key and by --watch",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const root = scratchDir(t);
    // The folder "cards-\xFF": one byte that no UTF-8 text holds.
    const folder = Buffer.concat([Buffer.from(`${root}/cards-`), Buffer.from([0xff])]);
    mkdirSync(folder);
    mkdirSync(Buffer.concat([folder, Buffer.from("/images")]));
    copyFileSync(
      path.join(ROOT, "crates/app/ui/samples/images/harbour.png"),
      Buffer.concat([folder, Buffer.from("/images/harbour.png")]),
    );
    const cards = {
      cards: [
        { title: "Harbour", image: "images/harbour.png", notes: [] },
        { title: "Ridge", image: null, notes: [] },
      ],
    };
    const file = Buffer.concat([folder, Buffer.from("/cards.json")]);
    writeFileSync(file, JSON.stringify(cards));
    const dashboard = await openDashboard(t, { args: ["--watch"], escapedName: `${root}/cards-\\xFF/cards.json` });
    assert.ok(dashboard.events().includes("shown 2"), dashboard.events().join(", "));
    dashboard.key("F5");
    await dashboard.waitForEvent("refreshed 2");
    assert.equal(dashboard.stderr(), "", "the image was not found");
    cards.cards.push({ title: "Depot", image: null, notes: [] });
    writeFileSync(file, JSON.stringify(cards));
    await dashboard.waitForEvent("refreshed 3");
  },
);
