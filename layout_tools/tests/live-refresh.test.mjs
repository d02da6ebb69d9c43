// Refreshing the live dashboard: the cards file is read again through card_previews on the
// Refresh button, F5, Ctrl+R, or by itself with --watch; a file that cannot be read shows Error
// with the reason and keeps the cards read before.

import assert from "node:assert/strict";
import { chmodSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { wordsIn } from "../lib/ocr.mjs";
import { waitFor } from "../lib/live.mjs";
import { CARD_PREVIEWS, lines, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, boxOfColor, cardBoxes, headerBox, middleOf, openDashboard } from "./live-helpers.mjs";

const BROKEN_CARDS = '{"cards": [';
// Longest a held card_previews waits for the test to let it go.
const HOLD_LIMIT_SECONDS = 30;

// The state Idle as tesseract reads it: in the header's small grey type, its capital I comes out
// as a lower-case l.
const IDLE = "ldle";

function cardsText(titles) {
  return JSON.stringify({
    cards: titles.map((title) => ({ title, image: null, notes: [{ aux_text: "", body: `About ${title}` }] })),
  });
}

// The Refresh button, at the right end of the header.
function refreshButton(picture) {
  return { x: picture.width - 16 - 30, y: 28 };
}

// Opens the dashboard on a cards file of `titles` in a scratch folder; card_previews is held
// back while the folder holds a file "hold", so that the Refreshing state lasts until the test
// has seen it.
async function openOn(t, titles, args = []) {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, cardsText(titles));
  const held = path.join(dir, "card_previews");
  writeFileSync(
    held,
    `#!/bin/sh\nwaited=0\nwhile [ -e '${dir}/hold' ] && [ $waited -lt ${HOLD_LIMIT_SECONDS * 10} ]; do sleep 0.1; waited=$((waited + 1)); done\nexec '${CARD_PREVIEWS}' "$@"\n`,
  );
  chmodSync(held, 0o755);
  const dashboard = await openDashboard(t, { args: [...args, cards], env: { CARD_PREVIEWS: held } });
  return { ...dashboard, cards, holdMarker: path.join(dir, "hold") };
}

// Resolves once the refreshes reported number `count` (counted from the start), to its event.
function refreshNumber(dashboard, count) {
  return waitFor(
    () => dashboard.events().filter((line) => /^(refreshed|refresh-failed) /.test(line))[count - 1],
    `refresh number ${count}`,
  );
}

// Returns the index of the card with the selected look in `picture`, or -1.
function selectedCard(picture) {
  const border = boxOfColor(picture, "selected-border");
  if (border === null) return -1;
  const { x, y } = middleOf(border);
  return cardBoxes(picture).findIndex((box) => box.left <= x && x <= box.right && box.top <= y && y <= box.bottom);
}

function headerWords(dashboard, picture) {
  return wordsIn(picture, headerBox(picture, cardBoxes(picture)), dashboard.dir);
}

function cardWords(dashboard, picture, index) {
  return wordsIn(picture, cardBoxes(picture)[index], dashboard.dir);
}

test(
  "refresh shows the edited file, Error for a broken one with the old cards kept, then Idle again",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openOn(t, ["Harbour", "Ridge", "Depot"]);
    let picture = await dashboard.picture();
    const first = cardBoxes(picture);
    dashboard.click(middleOf(first[1]).x, middleOf(first[1]).y);
    await dashboard.waitForEvent("selected 1");

    await t.test("F5 after an edit shows the new card, and the selection stays", async () => {
      writeFileSync(dashboard.cards, cardsText(["Lighthouse", "Ridge", "Depot", "Beacon"]));
      dashboard.key("F5");
      assert.equal(await refreshNumber(dashboard, 1), "refreshed 4");
      picture = await dashboard.picture();
      const boxes = cardBoxes(picture);
      assert.equal(boxes.length, 4, "cards after the refresh");
      assert.ok(
        cardWords(dashboard, picture, 0).includes("Lighthouse"),
        `read: ${cardWords(dashboard, picture, 0).join(" ")}`,
      );
      assert.ok(
        cardWords(dashboard, picture, 3).includes("Beacon"),
        `read: ${cardWords(dashboard, picture, 3).join(" ")}`,
      );
      assert.equal(selectedCard(picture), 1, "the selected card");
    });

    await t.test("Ctrl+R refreshes too", async () => {
      dashboard.key("ctrl+r");
      assert.equal(await refreshNumber(dashboard, 2), "refreshed 4");
    });

    await t.test("the Refresh button on a broken file shows Error and the reason, and keeps the cards", async () => {
      writeFileSync(dashboard.cards, BROKEN_CARDS);
      dashboard.click(refreshButton(picture).x, refreshButton(picture).y);
      const failed = await refreshNumber(dashboard, 3);
      assert.match(failed, /^refresh-failed .*cards\.json: not valid JSON: parse error at line 1, column 12: /);
      dashboard.pointAt(picture.width - 1, picture.height - 1);
      picture = await dashboard.picture();
      const header = headerWords(dashboard, picture);
      for (const word of ["Error", "valid", "JSON"])
        assert.ok(header.includes(word), `header reads: ${header.join(" ")}`);
      assert.equal(cardBoxes(picture).length, 4, "cards still shown");
      assert.ok(cardWords(dashboard, picture, 0).includes("Lighthouse"), "the first card still reads Lighthouse");
      const said = lines(dashboard.stderr());
      assert.equal(said.length, 1, `standard error:\n${dashboard.stderr()}`);
      assert.match(
        said[0],
        /^dashboard: .*cards\.json: not valid JSON: parse error at line 1, column 12: .*; the cards read before stay on screen$/,
      );
    });

    await t.test("mending the file and refreshing returns to Idle", async () => {
      writeFileSync(dashboard.cards, cardsText(["Harbour", "Ridge"]));
      dashboard.key("F5");
      assert.equal(await refreshNumber(dashboard, 4), "refreshed 2");
      picture = await dashboard.picture();
      const header = headerWords(dashboard, picture);
      assert.ok(header.includes(IDLE) && !header.includes("Error"), `header reads: ${header.join(" ")}`);
      assert.equal(selectedCard(picture), 1, "the selected card");
    });

    await t.test("a refresh without the selected card's index clears the selection", async () => {
      writeFileSync(dashboard.cards, cardsText(["Harbour"]));
      dashboard.key("F5");
      assert.equal(await refreshNumber(dashboard, 5), "refreshed 1");
      assert.equal(selectedCard(await dashboard.picture()), -1, "the selected card");
    });

    await t.test("an image that cannot be shown is its card's problem alone", async () => {
      const reported = lines(dashboard.stderr()).length;
      writeFileSync(
        dashboard.cards,
        JSON.stringify({
          cards: [{ title: "Harbour", image: "gone.png", notes: [{ aux_text: "", body: "About Harbour" }] }],
        }),
      );
      dashboard.key("F5");
      assert.equal(await refreshNumber(dashboard, 6), "refreshed 1");
      picture = await dashboard.picture();
      assert.ok(cardWords(dashboard, picture, 0).includes("Harbour"), "the card is not shown");
      // A shown picture covers the placeholder's background; the placeholder leaves it bare.
      const placeholder = boxOfColor(picture, "placeholder-background");
      const card = cardBoxes(picture)[0];
      assert.ok(
        placeholder && placeholder.left > card.left && placeholder.right < card.right,
        "the card shows no placeholder",
      );
      assert.ok(!headerWords(dashboard, picture).includes("Error"), "the refresh failed");
      const warnings = lines(dashboard.stderr()).slice(reported);
      assert.equal(warnings.length, 1, `standard error:\n${dashboard.stderr()}`);
      assert.match(warnings[0], /warning: .*cards\[0\] "Harbour": image "gone\.png" /);
    });

    await t.test("while refreshing the state is Refreshing and neither the button nor F5 starts another", async () => {
      writeFileSync(dashboard.holdMarker, "");
      const started = () => dashboard.events().filter((line) => line === "refresh-started").length;
      const before = started();
      dashboard.key("F5");
      picture = await dashboard.picture();
      const header = headerWords(dashboard, picture);
      assert.ok(header.includes("Refreshing"), `header reads: ${header.join(" ")}`);
      dashboard.click(refreshButton(picture).x, refreshButton(picture).y);
      dashboard.key("F5");
      // Both reach the window while the refresh is still held back.
      await dashboard.picture();
      rmSync(dashboard.holdMarker);
      assert.equal(await refreshNumber(dashboard, 7), "refreshed 1");
      await dashboard.picture();
      assert.equal(started(), before + 1, `events: ${dashboard.events().join(", ")}`);
    });
  },
);

test("--watch refreshes when the file changes, without a click", { timeout: LIVE_TEST_LIMIT_MS }, async (t) => {
  const dashboard = await openOn(t, ["Harbour", "Ridge", "Depot"], ["--watch"]);
  const cases = [
    {
      name: "an edit shows the new card",
      content: cardsText(["Lighthouse", "Ridge", "Depot"]),
      event: /^refreshed 3$/,
      reads: ["Lighthouse"],
    },
    {
      name: "breaking the file shows Error, the cards kept",
      content: BROKEN_CARDS,
      event: /^refresh-failed .*not valid JSON/,
      reads: ["Error", "Lighthouse"],
    },
    {
      name: "mending it returns to Idle",
      content: cardsText(["Harbour", "Ridge"]),
      event: /^refreshed 2$/,
      reads: [IDLE, "Harbour"],
    },
  ];
  for (const [number, c] of cases.entries()) {
    await t.test(c.name, async () => {
      writeFileSync(dashboard.cards, c.content);
      assert.match(await refreshNumber(dashboard, number + 1), c.event);
      const picture = await dashboard.picture();
      const words = [...headerWords(dashboard, picture), ...cardWords(dashboard, picture, 0)];
      for (const word of c.reads) assert.ok(words.includes(word), `read: ${words.join(" ")}`);
    });
  }

  await t.test("an edit while a refresh is held back gives exactly one more refresh, then none", async () => {
    const started = () => dashboard.events().filter((line) => line === "refresh-started").length;
    const before = started();
    writeFileSync(dashboard.holdMarker, "");
    writeFileSync(dashboard.cards, cardsText(["Harbour", "Ridge", "Depot"]));
    await waitFor(() => started() === before + 1, "the held refresh's start");
    writeFileSync(dashboard.cards, cardsText(["Harbour", "Ridge", "Depot", "Beacon"]));
    // Long enough for --watch to see the edit and ask for a refresh, which must wait.
    await sleep(1500);
    assert.equal(started(), before + 1, `events: ${dashboard.events().join(", ")}`);
    rmSync(dashboard.holdMarker);
    // The held card_previews reads the file once it is let go, so both refreshes read the last edit.
    assert.equal(await refreshNumber(dashboard, cases.length + 1), "refreshed 4");
    assert.equal(await refreshNumber(dashboard, cases.length + 2), "refreshed 4");
    // A refresh that asked for another would have started it by now, and every second after.
    await sleep(3000);
    assert.equal(started(), before + 2, `events: ${dashboard.events().join(", ")}`);
    assert.equal(cardBoxes(await dashboard.picture()).length, 4, "the cards of the last edit");
  });
});
