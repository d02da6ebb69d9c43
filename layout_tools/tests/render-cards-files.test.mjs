// The render command against bad cards files and bad images: one line naming the file and the
// problem, and for a bad image the picture all the same.

import assert from "node:assert/strict";

import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { readPicture } from "../lib/picture.mjs";
import { scratchDir } from "./helpers.mjs";
import { SAMPLE_IMAGE, assertOutcome, runBounded, slug } from "./render-bounds.mjs";

test("a bad cards file gets one line naming the file and the problem", async (t) => {
  const dir = scratchDir(t);
  const cases = [
    {
      name: "not JSON",
      make: (cards) => writeFileSync(cards, '{"cards": ['),
      line: (cards) => `card_previews: ${cards}: not valid JSON: parse error at line 1, column 12`,
    },
    {
      name: "card without notes",
      make: (cards) => writeFileSync(cards, '{"cards": [{"title": "t", "image": null}]}'),
      line: (cards) => `card_previews: ${cards}: cards[0]: no "notes" field; add it, a list of notes`,
    },
    {
      name: "misspelt field",
      make: (cards) =>
        writeFileSync(cards, '{"cards": [{"title": "t", "image": null, "notes": [], "Selection": "None"}]}'),
      line: (cards) => `card_previews: ${cards}: cards[0]: unknown field "Selection"`,
    },
    { name: "no such file", make: () => {}, line: (cards) => `card_previews: ${cards}: cannot be opened` },
    {
      name: "link to /dev/zero",
      make: (cards) => symlinkSync("/dev/zero", cards),
      line: (cards) => `card_previews: ${cards}: is a character device, not a regular file`,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const cards = path.join(dir, `${slug(c.name)}.json`);
      c.make(cards);
      const out = path.join(dir, "out.png");

      assertOutcome(runBounded([out, cards]), 1, c.line(cards));
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
});

test("a bad image is one card's problem: a warning, and the picture all the same", async (t) => {
  const dir = scratchDir(t);
  const sample = readFileSync(SAMPLE_IMAGE);
  const cases = [
    { name: "link to /dev/zero", make: (image) => symlinkSync("/dev/zero", image), problem: "is a character device" },
    { name: "missing", make: () => {}, problem: "cannot be opened: No such file or directory" },
    { name: "folder", make: (image) => mkdirSync(image), problem: "is a directory" },
    {
      name: "20000 x 20000 pixels",
      make: (image) => {
        const header = Buffer.from(sample.subarray(0, 33));
        header.writeUInt32BE(20000, 16);
        header.writeUInt32BE(20000, 20);
        writeFileSync(image, header);
      },
      problem: "declares 20000x20000 pixels",
    },
    {
      // The header is whole, so only decoding finds the damage.
      name: "cut short after its header",
      make: (image) => writeFileSync(image, sample.subarray(0, 100)),
      from: "render",
      problem: "cannot be shown (is a damaged PNG image",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const folder = path.join(dir, slug(c.name));
      mkdirSync(folder);
      c.make(path.join(folder, "image.png"));
      const cards = path.join(folder, "cards.json");
      writeFileSync(
        cards,
        JSON.stringify({
          cards: [
            { title: "Bad\nimage", image: "image.png", notes: [{ body: "x" }] },
            { title: "Good", image: SAMPLE_IMAGE, notes: [{ body: "y" }] },
          ],
        }),
      );
      const out = path.join(folder, "out.png");

      const from = c.from === "render" ? "render-dashboard" : "card_previews";
      assertOutcome(
        runBounded([out, cards]),
        0,
        `${from}: warning: ${cards}: cards[0] "Bad\\x0Aimage": image "image.png" ${c.problem}`,
      );
      assert.equal(readPicture(out).width, 960);
    });
  }
});
