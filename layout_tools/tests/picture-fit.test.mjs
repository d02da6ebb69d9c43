// A card's picture at every window width: it fills its area only while that crops at most a
// quarter of it, and shows whole otherwise, so the marks in its four corners always show.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { PNG } from "pngjs";

import { cardGrid, readPicture } from "../lib/picture.mjs";
import { CARD_LINES, runRender, scratchDir, themeColor } from "./helpers.mjs";

// The picture: magenta, with a yellow square in each corner, of the sample pictures' shape.
const PICTURE = { width: 320, height: 180, mark: 32 };
// A card's lines and badge below its picture, and its padding, in pixels.
const { belowPicture: BELOW_PICTURE, padding: PADDING } = CARD_LINES;

function writeMarkedPicture(file) {
  const png = new PNG({ width: PICTURE.width, height: PICTURE.height });
  for (let y = 0; y < PICTURE.height; y += 1) {
    for (let x = 0; x < PICTURE.width; x += 1) {
      const nearEdgeX = x < PICTURE.mark || x >= PICTURE.width - PICTURE.mark;
      const nearEdgeY = y < PICTURE.mark || y >= PICTURE.height - PICTURE.mark;
      const at = (y * PICTURE.width + x) * 4;
      png.data.set(nearEdgeX && nearEdgeY ? [255, 255, 0, 255] : [255, 0, 255, 255], at);
    }
  }
  writeFileSync(file, PNG.sync.write(png));
}

function isMark(picture, x, y) {
  const at = (y * picture.width + x) * 4;
  return picture.data[at] > 200 && picture.data[at + 1] > 200 && picture.data[at + 2] < 80;
}

// Returns which corners of the box hold a mark: "top left", "top right" and so on.
function markedCorners(picture, box) {
  const middleX = Math.round((box.left + box.right) / 2);
  const middleY = Math.round((box.top + box.bottom) / 2);
  const found = new Set();
  for (let y = box.top; y <= box.bottom; y += 1) {
    for (let x = box.left; x <= box.right; x += 1) {
      if (isMark(picture, x, y)) found.add(`${y < middleY ? "top" : "bottom"} ${x < middleX ? "left" : "right"}`);
    }
  }
  return [...found].sort();
}

// From the layout's minimum width, where the picture area is taller than the picture, to a 4K
// screen, where it is four times as wide.
for (const width of [480, 960, 1920, 3840]) {
  test(`at ${width} px wide a card's picture keeps all four corners`, (t) => {
    const dir = scratchDir(t);
    writeMarkedPicture(path.join(dir, "marked.png"));
    const cards = path.join(dir, "cards.json");
    writeFileSync(cards, JSON.stringify({ cards: [{ title: "Marked", image: "marked.png", notes: [] }] }));
    const out = path.join(dir, "dashboard.png");
    const run = runRender(["--size", `${width}x800`, out, cards]);
    assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);

    const picture = readPicture(out);
    const { rows } = cardGrid(picture, themeColor("grid-background"));
    const card = rows[0].cards[0];
    const area = {
      left: card.left + PADDING,
      top: rows[0].top + PADDING,
      right: card.right - PADDING,
      bottom: rows[0].bottom - BELOW_PICTURE,
    };
    assert.deepEqual(markedCorners(picture, area), ["bottom left", "bottom right", "top left", "top right"]);
  });
}
