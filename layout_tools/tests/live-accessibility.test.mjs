// The live dashboard as a screen reader meets it: its accessible tree read over the desktop's
// accessibility bus (AT-SPI) by Debian's pyatspi, from the real window. Run under
// dbus-run-session, which gives the test, the bus launcher, the dashboard and the reader one
// session bus.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { waitFor } from "../lib/live.mjs";
import { startAccessibilityBus } from "./accessibility-bus.mjs";
import { FIXTURES, ROOT, scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, openDashboard } from "./live-helpers.mjs";

// Debian's interpreter, which holds pyatspi, whatever python3 comes first on PATH.
const PYTHON = "/usr/bin/python3";
const READER = path.join(ROOT, "layout_tools/tests/atspi-reader.py");
const SAMPLE_CARDS = path.join(ROOT, "crates/app/ui/samples/cards.json");
// Twenty cards named "Card 0" to "Card 19", none selected: more rows than the window shows, so
// that the grid makes only some of them and reuses their elements as the selection jumps.
const TWENTY_CARDS = path.join(FIXTURES, "twenty-cards.json");
const TWENTY = 20;
// Longest one reader run may take.
const COMMAND_LIMIT_MS = 20_000;
// How long the reader listens for selections.
const LISTEN_SECONDS = 20;

// What a listener hears for each sample card: its title, its state and its preview.
const SAMPLE_CARD_NAMES = [
  "Harbour survey, Ready, Tide gauges read within range; the north pier needs a new ladder.",
  "Ridge trail, Ready, The upper switchbacks washed out after the storm and the crew rebuilt three d...",
  "Empty note, No note, Missing",
  "港湾の点検, Ready, 北側の桟橋で点検を完了しました。 照明の交換が必要です。",
  "Depot without photo, No image, Inventory counted; photo still to be taken.",
  "Orchard rows, Partial data, Only the eastern rows were counted before dark.",
  "No notes yet, No note, Missing",
  "Mixed 混合 text, Ready, Café menus, 東京 timetables and naïve résumé drafts all in one preview line tha...",
  "Pier lights, Ready, All twelve lamps replaced.",
];

function runReader(...args) {
  return execFileSync(PYTHON, [READER, ...args], {
    encoding: "utf8",
    timeout: COMMAND_LIMIT_MS,
    stdio: ["ignore", "pipe", "pipe"],
  });
}

// Returns the window's accessible tree as the reader sees it.
function treeOf() {
  return JSON.parse(runReader("tree", "Dashboard"));
}

// Returns every element of `tree`, the tree itself first, in reading order.
function elementsOf(tree) {
  return [tree, ...tree.children.flatMap(elementsOf)];
}

// Returns the tree as indented lines: role, name and states of each element.
function shownTree(tree, depth = 0) {
  const states = tree.states.length > 0 ? ` [${tree.states.join(", ")}]` : "";
  return [
    `${"  ".repeat(depth)}${tree.role} "${tree.name}"${states}`,
    ...tree.children.flatMap((child) => shownTree(child, depth + 1)),
  ];
}

// The cards' elements: the items of the list named Cards.
function cardsOf(tree) {
  const list = elementsOf(tree).find((element) => element.role === "list box" && element.name === "Cards");
  assert.ok(list, `no list named Cards in the tree:\n${shownTree(tree).join("\n")}`);
  return list.children;
}

// Returns the elements of `tree` that say they have the focus.
function focusedOf(tree) {
  return elementsOf(tree).filter((element) => element.states.includes("focused"));
}

// Returns the number in the name of a card of the twenty ("Card 7, No image, ..." is 7).
function cardNumber(card) {
  return Number(/^Card (\d+),/.exec(card.name)?.[1]);
}

function selectedIndices(tree) {
  return cardsOf(tree).flatMap((card, index) => (card.states.includes("selected") ? [index] : []));
}

// Returns the window's tree, or undefined while the window is not on the bus yet: the toolkit
// publishes it a moment after the window shows.
function treeOnceShown() {
  try {
    return treeOf();
  } catch (error) {
    if (String(error.stderr).includes("no window named")) return undefined;
    throw error;
  }
}

// Resolves to the tree once `isWanted(tree)` holds; the toolkit updates the bus shortly after the
// window changes.
async function treeWhere(isWanted, what) {
  let tree;
  try {
    return await waitFor(() => {
      tree = treeOnceShown() ?? tree;
      return tree !== undefined && isWanted(tree) && tree;
    }, what);
  } catch (error) {
    if (tree === undefined) throw error;
    throw new Error(`${error.message}; the tree:\n${shownTree(tree).join("\n")}`);
  }
}

test(
  "a screen reader reads the live window: one named element per card, the selection, the header",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    await startAccessibilityBus(t);
    const dir = scratchDir(t);
    // A copy of the sample cards, so that the test can break it, with their images beside it. It is
    // given by a relative path, which the reason of a failed refresh must name as it was given.
    const cards = path.join(dir, "cards.json");
    copyFileSync(SAMPLE_CARDS, cards);
    symlinkSync(path.join(path.dirname(SAMPLE_CARDS), "images"), path.join(dir, "images"));
    const given = path.relative(process.cwd(), cards);
    const dashboard = await openDashboard(t, { args: [given] });

    await t.test("each card is one item of the list, named by its title, state and preview", async () => {
      const tree = await treeWhere((seen) => cardsOf(seen).length > 0, "the cards on the bus");
      console.log(`The accessible tree of the window:\n${shownTree(tree).join("\n")}`);
      const items = cardsOf(tree);
      assert.deepEqual(
        items.map((item) => item.name),
        SAMPLE_CARD_NAMES,
        "the cards' names",
      );
      for (const item of items) {
        assert.equal(item.role, "list item", `the role of "${item.name}"`);
        assert.ok(item.states.includes("selectable"), `"${item.name}" is not selectable`);
        assert.deepEqual(item.children, [], `"${item.name}" has parts read apart from it`);
      }
      assert.deepEqual(selectedIndices(tree), [0], "the selected cards (the file selects the first)");
    });

    await t.test("nothing is read out that a listener cannot use: no ellipsis, no unnamed image or label", () => {
      const tree = treeOf();
      const unnamed = elementsOf(tree).filter(
        (element) =>
          ["label", "image", "push button", "list item"].includes(element.role) && element.name.trim() === "",
      );
      assert.deepEqual(
        unnamed.map((element) => element.role),
        [],
        "elements without a name",
      );
      const ellipses = elementsOf(tree).filter((element) => /^(…|\.\.\.)$/.test(element.name.trim()));
      assert.deepEqual(
        ellipses.map((element) => element.role),
        [],
        "elements that are only an ellipsis",
      );
    });

    await t.test("the header says the refresh state and offers Refresh", () => {
      const names = elementsOf(treeOf()).map((element) => `${element.role}: ${element.name}`);
      assert.ok(names.includes("label: Refresh state: Idle"), names.join("\n"));
      assert.ok(names.includes("push button: Refresh"), names.join("\n"));
    });

    await t.test("a selection that moves is heard on the bus as it happens", async () => {
      const listener = spawn(PYTHON, [READER, "selections", String(LISTEN_SECONDS)], {
        stdio: ["ignore", "pipe", "pipe"],
      });
      t.after(() => listener.kill());
      let heard = "";
      listener.stdout.on("data", (chunk) => {
        heard += chunk;
      });
      await waitFor(() => heard.startsWith("listening\n"), "the listener's start");
      dashboard.key("Down");
      await dashboard.waitForEvent("selected 3");
      await waitFor(
        () => heard.split("\n").includes(SAMPLE_CARD_NAMES[3]),
        `the bus saying that "${SAMPLE_CARD_NAMES[3]}" became selected (heard: ${JSON.stringify(heard)})`,
      );
      dashboard.key("Up");
      await waitFor(
        () => heard.split("\n").includes(SAMPLE_CARD_NAMES[0]),
        `the bus saying that card 0 became selected again`,
      );
    });

    await t.test("after a key press the newly selected card reports itself selected", async () => {
      dashboard.key("Right");
      await dashboard.waitForEvent("selected 1");
      await treeWhere((tree) => selectedIndices(tree).join() === "1", "card 1 selected on the bus");
      dashboard.key("End");
      await dashboard.waitForEvent("selected 8");
      await treeWhere((tree) => selectedIndices(tree).join() === "8", "card 8 selected on the bus");
    });

    await t.test("pressing Refresh through the accessibility interface refreshes", async () => {
      const started = dashboard.events().filter((line) => line === "refresh-started").length;
      runReader("press", "Dashboard", "Refresh");
      await waitFor(
        () => dashboard.events().filter((line) => line === "refresh-started").length > started,
        "a refresh",
      );
      await dashboard.waitForEvent("refreshed 9");
    });

    await t.test("the details are a named panel with the picture named and Close pressable", async () => {
      dashboard.key("Return");
      await dashboard.waitForEvent("details-opened 8");
      const tree = await treeWhere(
        (seen) => elementsOf(seen).some((element) => element.name === "Details of Pier lights"),
        "the details on the bus",
      );
      const details = elementsOf(tree).find((element) => element.name === "Details of Pier lights");
      const parts = elementsOf(details).map((element) => `${element.role}: ${element.name}`);
      for (const part of [
        "label: Pier lights",
        "push button: Close",
        "image: Picture of Pier lights",
        "label: All twelve lamps replaced.",
      ]) {
        assert.ok(parts.includes(part), `no "${part}" in the details:\n${parts.join("\n")}`);
      }
      runReader("press", "Dashboard", "Close");
      await dashboard.waitForEvent("details-closed");
      await treeWhere(
        (seen) => !elementsOf(seen).some((element) => element.name.startsWith("Details of ")),
        "the details gone from the bus",
      );
    });

    await t.test("a broken cards file's reason is read in full, naming the file as it was given", async () => {
      writeFileSync(cards, '{"cards": [');
      runReader("press", "Dashboard", "Refresh");
      await waitFor(() => dashboard.events().some((line) => line.startsWith("refresh-failed ")), "the failed refresh");
      const tree = await treeWhere(
        (seen) => elementsOf(seen).some((element) => element.name.startsWith("Refresh failed: ")),
        "the reason on the bus",
      );
      const names = elementsOf(tree).map((element) => element.name);
      assert.ok(names.includes("Refresh state: Error"), names.join("\n"));
      const reason = names.find((name) => name.startsWith("Refresh failed: "));
      assert.match(reason, /not valid JSON: parse error at line 1, column 12: /);
      assert.ok(
        reason.startsWith(`Refresh failed: ${given}: `),
        `the reason names the file as given (${given}): ${reason}`,
      );
      // Cards still on screen: the ones read before.
      assert.equal(cardsOf(tree).length, SAMPLE_CARD_NAMES.length, "the cards read before");
    });

    await t.test("Tab reaches the reason before Refresh, and the bus says which has the focus", async () => {
      const focused = (tree) =>
        elementsOf(tree)
          .filter((element) => element.states.includes("focused"))
          .map((element) => element.name);
      dashboard.key("Tab");
      await treeWhere(
        (tree) => focused(tree).some((name) => name.startsWith("Refresh failed: ")),
        "the reason focused",
      );
      dashboard.key("Tab");
      await treeWhere((tree) => focused(tree).join() === "Refresh", "Refresh focused");
    });
  },
);

test(
  "a screen reader finds the focus on the selected card, its place among all the cards, and the focus in the details",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    await startAccessibilityBus(t);
    const dashboard = await openDashboard(t, { args: [TWENTY_CARDS] });
    await treeWhere((seen) => cardsOf(seen).length > 0, "the cards on the bus");

    // Resolves to the tree read once more after the element that `isFocused` picks has the focus.
    // The reader walks the tree one element at a time, so a walk during a move may find both the
    // element that had the focus before it (the window, while the focus waits for the card) and
    // the one that has it after; the walk after the move finds only the latter.
    const treeOnceFocused = async (isFocused, what) => {
      await treeWhere((tree) => focusedOf(tree).some(isFocused), what);
      return treeOf();
    };
    const cardFocused = (card) =>
      treeOnceFocused((element) => cardNumber(element) === card, `the focus on Card ${card}`);

    // The first move selects the first card; End and Home jump to cards in rows out of view,
    // whose elements the grid makes or reuses on the way.
    for (const [key, card] of [
      ["Right", 0],
      ["Right", 1],
      ["End", TWENTY - 1],
      ["Home", 0],
      ["End", TWENTY - 1],
    ]) {
      await t.test(
        `${key} gives the focus to Card ${card}, which says its place, ${card + 1} of ${TWENTY}`,
        async () => {
          dashboard.key(key);
          await dashboard.waitForEvent(`selected ${card}`);
          const tree = await cardFocused(card);
          const cards = cardsOf(tree);
          assert.deepEqual(
            focusedOf(tree).map((element) => element.name),
            [cards.find((element) => cardNumber(element) === card).name],
            "the elements that have the focus",
          );
          assert.deepEqual(
            cards.filter((element) => element.states.includes("selected")).map(cardNumber),
            [card],
            "the cards that say they are selected",
          );
          // The list holds only the cards the grid made (and some kept unseen for cards to come),
          // so its length is no count: each card says its place among all the cards in its
          // description, and its index as the AT-SPI attribute "posinset". The runtime gives
          // AT-SPI no "setsize" for the item count, so the count is read in the description only.
          assert.ok(
            cards.length < TWENTY,
            `the list holds ${cards.length} elements: the grid made every card, and nothing here reuses an element`,
          );
          for (const element of cards) {
            const number = cardNumber(element);
            assert.equal(element.description, `${number + 1} of ${TWENTY}`, `the place of "${element.name}"`);
            assert.equal(element.attributes.posinset, String(number + 1), `the posinset of "${element.name}"`);
          }
        },
      );
    }

    await t.test("Enter gives the focus to the details, and no card keeps it or says it is selected", async () => {
      dashboard.key("Return");
      await dashboard.waitForEvent(`details-opened ${TWENTY - 1}`);
      const details = `Details of Card ${TWENTY - 1}`;
      const tree = await treeOnceFocused((element) => element.name === details, "the focus on the details");
      assert.deepEqual(
        focusedOf(tree).map((element) => `${element.role}: ${element.name}`),
        [`panel: ${details}`],
        "the elements that have the focus",
      );
      // The cards stay in the tree behind the details: taking them out left every card found
      // afterwards defunct to a screen reader. None reports the selection while the details
      // have the keys.
      assert.deepEqual(
        cardsOf(tree)
          .filter((element) => element.states.includes("selected"))
          .map((element) => element.name),
        [],
        "cards that say they are selected behind the details",
      );
    });

    await t.test("Escape gives the focus back to the same card", async () => {
      dashboard.key("Escape");
      await dashboard.waitForEvent("details-closed");
      const tree = await cardFocused(TWENTY - 1);
      assert.deepEqual(
        focusedOf(tree).map((element) => `${element.role}: ${element.name}, ${element.description}`),
        [
          `list item: ${cardsOf(tree).find((element) => cardNumber(element) === TWENTY - 1).name}, ${TWENTY} of ${TWENTY}`,
        ],
        "the elements that have the focus, and their places",
      );
    });
  },
);
