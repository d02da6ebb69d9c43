// Reading the card grid back from a picture of the dashboard.
//
// The grid's background colour appears nowhere else in the layout, so along any line across the
// grid the pixels of another colour belong to cards and the runs of that colour are the gaps.

import { readFileSync, writeFileSync } from "node:fs";

import { PNG } from "pngjs";

// Returns the decoded PNG at `file`: { width, height, data } with 4 bytes (RGBA) a pixel.
export function readPicture(file) {
  return PNG.sync.read(readFileSync(file));
}

// Returns [r, g, b] for a "#rrggbb" colour.
export function rgb(hex) {
  const value = Number.parseInt(hex.replace("#", ""), 16);
  return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
}

function hasColor(picture, x, y, [r, g, b]) {
  const at = (y * picture.width + x) * 4;
  return picture.data[at] === r && picture.data[at + 1] === g && picture.data[at + 2] === b;
}

// Returns the smallest box { left, top, right, bottom } (inclusive) that holds every pixel of
// `color`, or null when there is none.
export function boundsOf(picture, color) {
  let box = null;
  for (let y = 0; y < picture.height; y += 1) {
    for (let x = 0; x < picture.width; x += 1) {
      if (!hasColor(picture, x, y, color)) continue;
      box ??= { left: x, top: y, right: x, bottom: y };
      box.left = Math.min(box.left, x);
      box.right = Math.max(box.right, x);
      box.bottom = y;
    }
  }
  return box;
}

// Returns the runs { start, end } (inclusive) of points `first`..`last` for which `isInside(i)`
// holds, in order.
function runs(first, last, isInside) {
  const found = [];
  let start = null;
  for (let i = first; i <= last + 1; i += 1) {
    const inside = i <= last && isInside(i);
    if (inside && start === null) start = i;
    if (!inside && start !== null) {
      found.push({ start, end: i - 1 });
      start = null;
    }
  }
  return found;
}

// Returns the cards of the grid whose background is `gridColor`: the grid's box, and for each
// row of cards its top and bottom and each card's left and right, all in pixels (inclusive).
// Rows are found along the middle of the grid's first column, cards along the middle of each row.
export function cardGrid(picture, gridColor) {
  const color = rgb(gridColor);
  const grid = boundsOf(picture, color);
  if (!grid) {
    throw new Error(`no pixel has the grid's background colour ${gridColor}`);
  }
  const isCard = (x, y) => !hasColor(picture, x, y, color);
  const firstColumnMiddle = grid.left + Math.round((grid.right - grid.left + 1) / 6);
  const rows = runs(grid.top, grid.bottom, (y) => isCard(firstColumnMiddle, y)).map((row) => {
    const middle = Math.round((row.start + row.end) / 2);
    return {
      top: row.start,
      bottom: row.end,
      cards: runs(grid.left, grid.right, (x) => isCard(x, middle)).map((card) => ({
        left: card.start,
        right: card.end,
      })),
    };
  });
  return { grid, rows };
}

// Writes the `box` of `picture`, `scale` times larger, as a PNG to `file`. Text read back by OCR
// is far more reliable at several times its screen size.
export function writeEnlargedCrop(picture, box, scale, file) {
  const width = (box.right - box.left + 1) * scale;
  const height = (box.bottom - box.top + 1) * scale;
  const crop = new PNG({ width, height });
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const from = ((box.top + Math.floor(y / scale)) * picture.width + box.left + Math.floor(x / scale)) * 4;
      picture.data.copy(crop.data, (y * width + x) * 4, from, from + 4);
    }
  }
  writeFileSync(file, PNG.sync.write(crop));
}
