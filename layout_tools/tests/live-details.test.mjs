// The details of the selected card in the live dashboard: Enter shows the whole title and every
// note in full, scrollable; Escape or the Close button go back to the cards as they were.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { waitFor, xdotool } from "../lib/live.mjs";
import { wordsIn } from "../lib/ocr.mjs";
import { ROOT, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, cardBoxes, changes, middleOf, openDashboard } from "./live-helpers.mjs";

// The title's last word does not fit on the card; the first note's last words lie far past the
// 80 characters of its preview, on a line of their own; the last note lies below the window
// until the details are scrolled.
const TITLE = "Harbour survey of the northern breakwater and lanterns";
const FIRST_NOTE = {
  aux_text: "pinned",
  body: "Tide gauges read within range.\nThe north pier needs a new ladder before the storms of the coming season.\n\nWinter moorings checked.",
};
const FILLER_NOTES = Array.from({ length: 8 }, (_, index) => ({
  aux_text: "",
  body: `Routine entry ${index + 1}.\nNothing to add.`,
}));
const LAST_NOTE = { aux_text: "", body: "Final entry about beacons." };
// Notes some pages long: a page down from the top shows neither the first nor the last.
const LOGBOOK_NOTES = [
  { aux_text: "", body: "Opening remarks." },
  ...Array.from({ length: 80 }, (_, index) => ({ aux_text: "", body: `Routine entry ${index + 1}.` })),
  { aux_text: "", body: "Closing remarks." },
];

const HARBOUR_IMAGE = path.join(ROOT, "crates/app/ui/samples/images/harbour.png");

function writeCards(dir) {
  const file = path.join(dir, "cards.json");
  const cards = [
    { title: TITLE, image: HARBOUR_IMAGE, notes: [FIRST_NOTE, ...FILLER_NOTES, LAST_NOTE] },
    { title: "Ridge", image: null, notes: [] },
    { title: "Logbook", image: null, notes: LOGBOOK_NOTES },
  ];
  writeFileSync(file, JSON.stringify({ cards }));
  return file;
}

// Opens the details of the selected card, the card `index`, once more with Enter, and resolves once
// they are drawn.
async function reopenDetails(dashboard, index) {
  const openings = () => dashboard.events().filter((line) => line === `details-opened ${index}`).length;
  const before = openings();
  dashboard.key("Return");
  await waitFor(() => openings() > before, "the details to open again");
  await dashboard.picture();
}

function wholeWindow(picture) {
  return { left: 0, top: 0, right: picture.width - 1, bottom: picture.height - 1 };
}

test(
  "Enter shows the selected card's details in full; Escape and Close go back",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { args: [writeCards(scratchDir(t))] });
    const grid = await dashboard.picture();
    const boxes = cardBoxes(grid);
    dashboard.click(middleOf(boxes[0]).x, middleOf(boxes[0]).y);
    await dashboard.waitForEvent("selected 0");
    dashboard.pointAt(grid.width + 100, grid.height + 100);
    const cardsView = await dashboard.picture();
    const onCard = wordsIn(cardsView, boxes[0], dashboard.dir);
    assert.ok(
      !onCard.includes("lanterns"),
      `the card shows the whole title; the test needs a longer one: ${onCard.join(" ")}`,
    );

    await t.test("the details show the whole title, the aux text and the note's every line", async () => {
      dashboard.key("Return");
      await dashboard.waitForEvent("details-opened 0");
      const details = await dashboard.picture();
      const words = wordsIn(details, wholeWindow(details), dashboard.dir);
      for (const word of ["lanterns", "pinned", "storms", "season", "Winter", "moorings"]) {
        assert.ok(words.includes(word), `"${word}" not read in the details: ${words.join(" ")}`);
      }
      assert.ok(!words.includes("beacons"), "the last note shows before scrolling; the test needs more notes");
    });

    await t.test("the details scroll to the last note", async () => {
      for (let step = 0; step < 40; step += 1) dashboard.key("Down");
      const scrolled = await dashboard.picture();
      const words = wordsIn(scrolled, wholeWindow(scrolled), dashboard.dir);
      assert.ok(words.includes("beacons"), `the last note not read after scrolling: ${words.join(" ")}`);
    });

    // Each step: the keys, words that must show after them and words that must not.
    const pageSteps = [
      { keys: ["Home"], shown: ["storms"], hidden: ["beacons"] },
      { keys: ["End"], shown: ["beacons"], hidden: ["storms"] },
      // The notes are less than two pages long: one page down from the top is their end.
      { keys: ["Home", "Next"], shown: ["beacons"], hidden: ["storms"], name: "Page Down from the top" },
      { keys: ["Prior"], shown: ["storms"], hidden: ["beacons"], name: "Page Up back to the top" },
    ];
    for (const step of pageSteps) {
      await t.test(`the details scroll with ${step.name ?? step.keys.join(", ")}`, async () => {
        for (const key of step.keys) dashboard.key(key);
        const picture = await dashboard.picture();
        const words = wordsIn(picture, wholeWindow(picture), dashboard.dir);
        for (const word of step.shown) assert.ok(words.includes(word), `"${word}" not read: ${words.join(" ")}`);
        for (const word of step.hidden) assert.ok(!words.includes(word), `"${word}" still read: ${words.join(" ")}`);
      });
    }

    await t.test("Escape closes them, leaving the cards as they were", async () => {
      dashboard.key("Escape");
      await dashboard.waitForEvent("details-closed");
      const after = await dashboard.picture();
      assert.deepEqual(changes(cardsView, after, boxes), { cards: [], outside: false });
    });

    await t.test("the Close button closes them too", async () => {
      const opened = dashboard.events().filter((line) => line === "details-opened 0").length;
      dashboard.key("Return");
      await dashboard.picture();
      assert.equal(dashboard.events().filter((line) => line === "details-opened 0").length, opened + 1);
      const closed = dashboard.events().filter((line) => line === "details-closed").length;
      dashboard.click(cardsView.width - 16 - 30, 33);
      await dashboard.picture();
      assert.equal(dashboard.events().filter((line) => line === "details-closed").length, closed + 1);
      dashboard.pointAt(cardsView.width + 100, cardsView.height + 100);
      assert.deepEqual(changes(cardsView, await dashboard.picture(), boxes), { cards: [], outside: false });
    });

    await t.test("the details of a card without an image or notes show no picture box", async () => {
      dashboard.key("Right");
      await dashboard.waitForEvent("selected 1");
      dashboard.key("Return");
      await dashboard.waitForEvent("details-opened 1");
      const details = await dashboard.picture();
      const words = wordsIn(details, wholeWindow(details), dashboard.dir);
      assert.ok(!words.includes("image"), `the details show the "No image" placeholder: ${words.join(" ")}`);
      // Right below the title, where a picture box, even an empty one, would stand.
      const top = wordsIn(details, { ...wholeWindow(details), bottom: 199 }, dashboard.dir);
      assert.ok(top.includes("notes"), `the top of the details does not say the card has no notes: ${top.join(" ")}`);
      dashboard.key("Escape");
      await dashboard.waitForEvent("details-closed");
    });

    await t.test("Page Down and Page Up scroll notes of several pages a page at a time", async () => {
      dashboard.click(middleOf(boxes[2]).x, middleOf(boxes[2]).y);
      await dashboard.waitForEvent("selected 2");
      dashboard.key("Return");
      await dashboard.waitForEvent("details-opened 2");
      await dashboard.picture();
      // Each key in turn, once the one before has been drawn, and whether the first and the last
      // note show after it. A page down from the top, or up from the end, shows neither.
      const steps = [
        { key: "Next", first: false, last: false, name: "Page Down from the top" },
        { key: "Prior", first: true, last: false, name: "Page Up back to the top" },
        { key: "End", first: false, last: true, name: "End" },
        { key: "Prior", first: false, last: false, name: "Page Up from the end" },
      ];
      for (const step of steps) {
        dashboard.key(step.key);
        const picture = await dashboard.picture();
        const words = wordsIn(picture, wholeWindow(picture), dashboard.dir);
        const seen = `after ${step.name}: ${words.join(" ")}`;
        assert.equal(words.includes("Opening"), step.first, `the first note ${step.first ? "not " : ""}read ${seen}`);
        assert.equal(words.includes("Closing"), step.last, `the last note ${step.last ? "not " : ""}read ${seen}`);
      }
      dashboard.key("Escape");
      await dashboard.waitForEvent("details-closed");
    });

    await t.test("keys pressed without waiting for the screen scroll where they would one at a time", async () => {
      // Each row: keys pressed one straight after the other in freshly opened details, and
      // whether the first and the last note show once they are drawn. Jumps to the end lay out
      // notes not laid out before, so the notes' estimated extent changes between the keys.
      const rows = [
        { keys: ["End", "Prior", "Next"], first: false, last: true },
        { keys: ["End", "Prior", "Prior", "Next", "Next"], first: false, last: true },
        { keys: ["End", "Prior"], first: false, last: false },
        { keys: ["End", "Home"], first: true, last: false },
        { keys: ["Next", "End"], first: false, last: true },
        { keys: ["End", "Home", "Next", "Prior"], first: true, last: false },
        { keys: ["End", "Up", "Down"], first: false, last: true },
      ];
      // The cards take Enter once the details closed before are gone from the screen.
      await dashboard.picture();
      for (const row of rows) {
        await reopenDetails(dashboard, 2);
        try {
          for (const key of row.keys) dashboard.key(key);
          const picture = await dashboard.picture();
          const words = wordsIn(picture, wholeWindow(picture), dashboard.dir);
          const seen = `after ${row.keys.join(", ")}: ${words.join(" ")}`;
          assert.equal(words.includes("Opening"), row.first, `the first note ${row.first ? "not " : ""}read ${seen}`);
          assert.equal(words.includes("Closing"), row.last, `the last note ${row.last ? "not " : ""}read ${seen}`);
        } finally {
          // Closed whatever the outcome, so that the next test finds the cards.
          dashboard.key("Escape");
          await dashboard.picture();
        }
      }
    });

    await t.test("the pointer's wheel takes the view away from the end, where it stays", async () => {
      await reopenDetails(dashboard, 2);
      dashboard.key("End");
      // Twenty notches of the wheel up, over the notes.
      const wheelUp = ["mousemove", "--window", dashboard.windowId, "400", "400", "click", "--repeat", "20", "4"];
      xdotool(dashboard.display, ...wheelUp);
      dashboard.pointAt(cardsView.width + 100, cardsView.height + 100);
      const picture = await dashboard.picture();
      const words = wordsIn(picture, wholeWindow(picture), dashboard.dir);
      assert.ok(!words.includes("Closing"), `the last note still read after the wheel: ${words.join(" ")}`);
      dashboard.key("Escape");
      await dashboard.picture();
    });
  },
);
