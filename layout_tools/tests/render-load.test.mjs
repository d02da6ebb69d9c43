// The render command under load: many cards, and many cards sharing one large image, within the
// memory bound.

import assert from "node:assert/strict";

import { symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { PNG } from "pngjs";

import { readPicture } from "../lib/picture.mjs";
import { scratchDir } from "./helpers.mjs";
import { assertOutcome, runBounded } from "./render-bounds.mjs";

test("three hundred cards sharing one 2000 x 2000 image render within the memory bound", (t) => {
  const dir = scratchDir(t);
  const image = new PNG({ width: 2000, height: 2000 });
  image.data.fill(0x80);
  writeFileSync(path.join(dir, "shared.png"), PNG.sync.write(image));
  symlinkSync("shared.png", path.join(dir, "alias.png"));
  const cards = Array.from({ length: 300 }, (_, i) => ({
    title: `Card ${i}`,
    image: i % 2 === 0 ? "shared.png" : "alias.png",
    notes: [{ body: "x" }],
  }));
  writeFileSync(path.join(dir, "cards.json"), JSON.stringify({ cards }));
  const out = path.join(dir, "out.png");

  assertOutcome(runBounded([out, path.join(dir, "cards.json")]), 0, null);
  assert.equal(readPicture(out).width, 960);
});

// The layout makes only the rows in view and the render hands it the cards through a model, so
// each card costs its row's data alone: about 3 KB, 300 MB resident for these. Laying out every
// card took 90 KB a card, over 8 GB for these.
test("a hundred thousand cards render within the memory bound", (t) => {
  const dir = scratchDir(t);
  const cards = Array.from({ length: 100_000 }, (_, i) => ({
    title: `Card ${i}`,
    image: null,
    notes: [{ body: `Note ${i} on the harbour survey` }],
  }));
  writeFileSync(path.join(dir, "cards.json"), JSON.stringify({ cards }));
  const out = path.join(dir, "out.png");

  assertOutcome(runBounded([out, path.join(dir, "cards.json")]), 0, null);
  assert.equal(readPicture(out).width, 960);
});
