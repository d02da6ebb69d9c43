// The cards of a folder as they stream in and change: their order by key, each note's card
// replaced or taken away, and the filter.

import assert from "node:assert/strict";
import { test } from "node:test";

import { FolderCards, cardMatches, foldedForFilter, noteId } from "./folder-cards.mjs";

const row = (path, key, title = path, preview = "") => ({
  path,
  key,
  title,
  preview,
  image: null,
  state: "Ready",
  state_without_image: "Ready",
});
const shownPaths = (cards) => Array.from({ length: cards.count }, (_, index) => cards.at(index).path);

test("cards keep the order of their keys however they arrive, and a changed note moves", () => {
  const cards = new FolderCards();
  cards.put([row("b.md", "20"), row("d.md", "40")]);
  cards.put([row("a.md", "10"), row("c.md", "30"), row("e.md", "50")]);
  assert.deepEqual(shownPaths(cards), ["a.md", "b.md", "c.md", "d.md", "e.md"]);

  // Saved: the same note with a new key (newest first: a smaller one) and a new title.
  cards.put([row("d.md", "05", "Saved")]);
  assert.deepEqual(shownPaths(cards), ["d.md", "a.md", "b.md", "c.md", "e.md"]);
  assert.equal(cards.at(0).title, "Saved");
  assert.equal(cards.total, 5, "a changed note is still one card");

  cards.remove([{ path: "a.md" }, { path: "e.md" }, { path: "never-shown.md" }]);
  assert.deepEqual(shownPaths(cards), ["d.md", "b.md", "c.md"]);
  assert.equal(cards.indexOf("c.md"), 2);
  assert.equal(cards.indexOf("a.md"), -1);

  // Equal keys keep the order they came in.
  cards.put([row("x.md", "20"), row("y.md", "20")]);
  assert.deepEqual(shownPaths(cards), ["d.md", "b.md", "x.md", "y.md", "c.md"]);
});

test("a note whose path is not UTF-8 is known by its bytes, so two such notes stay apart", () => {
  const cards = new FolderCards();
  const odd = (file, key) => ({ ...row("bad\uFFFD.md", key), file });
  cards.put([odd("626164ff2e6d64", "1"), odd("626164fe2e6d64", "2")]);
  assert.equal(cards.total, 2);
  assert.equal(noteId(cards.at(0)), "626164ff2e6d64");
  cards.remove([{ path: "bad\uFFFD.md", file: "626164fe2e6d64" }]);
  assert.deepEqual(
    Array.from({ length: cards.count }, (_, index) => cards.at(index).file),
    ["626164ff2e6d64"],
  );
});

test("the filter shows the cards whose title or preview holds the text, in any case", () => {
  const cards = new FolderCards();
  cards.put([
    row("1.md", "1", "Harbour survey", "The north pier needs a ladder."),
    row("2.md", "2", "Café du port", "Les travaux sont finis."),
    row("3.md", "3", "Склад", "Инвентаризация завершена"),
    row("4.md", "4", "Ridge trail", "Washed out."),
  ]);
  const cases = [
    { filter: "", shown: ["1.md", "2.md", "3.md", "4.md"] },
    { filter: "PIER", shown: ["1.md"], name: "the preview, in another case" },
    { filter: "r", shown: ["1.md", "2.md", "4.md"] },
    { filter: "ri", shown: ["4.md"], name: "a filter that grows" },
    { filter: "CAFE\u0301", shown: ["2.md"], name: "a decomposed accent finds a composed one" },
    { filter: "склад", shown: ["3.md"], name: "Cyrillic in lower case" },
    { filter: "nothing like it", shown: [] },
    { filter: "", shown: ["1.md", "2.md", "3.md", "4.md"], name: "cleared" },
  ];
  for (const { filter, shown, name } of cases) {
    cards.setFilter(filter);
    assert.deepEqual(shownPaths(cards), shown, name ?? filter);
  }

  // Cards that come or change while filtering show when they match.
  cards.setFilter("pier");
  cards.put([row("5.md", "0", "Pier lights", "")]);
  cards.put([row("1.md", "1", "Harbour survey", "Done.")]);
  assert.deepEqual(shownPaths(cards), ["5.md"]);
  assert.equal(cards.total, 5);
});

test("cardMatches folds the filter and the card alike", () => {
  assert.equal(cardMatches({ title: "ÉMILE", preview: "" }, foldedForFilter("émile")), true);
  assert.equal(cardMatches({ title: "a", preview: "b" }, ""), true);
  assert.equal(cardMatches({ title: "a", preview: "b" }, "c"), false);
});
