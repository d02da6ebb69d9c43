// The window's pictures of a folder: those it keeps hold at most the limit's decoded pixels, the
// least recently asked for dropped first, but never those of the cards in view.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { PNG } from "pngjs";

import { scratchDir } from "../tests/helpers.mjs";
import { recentImageLoader } from "./live-images.mjs";

const LIMITS = { max_image_file_bytes: 1 << 20, max_image_pixels: 100, max_total_image_pixels: 100 };

// Writes a PNG of `width` x `height` pixels for each [name, width, height] of `images` into a
// scratch folder. Returns { dir, load, decodedFor }: the folder, a loader of its pictures by name,
// and decodedFor(...names), which asks for each, each in a view of its own, and returns the sizes
// of those decoded meanwhile.
function picturesIn(t, images, options = {}) {
  const dir = scratchDir(t);
  for (const [name, width, height] of images) {
    const png = new PNG({ width, height });
    writeFileSync(path.join(dir, name), PNG.sync.write(png));
  }
  const decoded = [];
  const loadFile = recentImageLoader(LIMITS, {
    convert: (pixels) => {
      decoded.push(`${pixels.width}x${pixels.height}`);
      return pixels;
    },
    ...options,
  });
  const load = (name) => loadFile(path.join(dir, name));
  load.startView = loadFile.startView;
  const decodedFor = (...names) => {
    const before = decoded.length;
    for (const name of names) {
      load.startView();
      load(name);
    }
    return decoded.slice(before);
  };
  return { dir, load, decodedFor };
}

test("the pictures kept hold at most the limit's pixels: at it, one below and one above", async (t) => {
  for (const { name, images, decodedAgain } of [
    // 50 + 49 pixels: both kept.
    {
      name: "one below",
      images: [
        ["a", 10, 5],
        ["b", 7, 7],
      ],
      decodedAgain: [],
    },
    {
      name: "at",
      images: [
        ["a", 10, 5],
        ["b", 10, 5],
      ],
      decodedAgain: [],
    },
    // 50 + 51: the first asked for is dropped.
    {
      name: "one above",
      images: [
        ["a", 10, 5],
        ["b", 17, 3],
      ],
      decodedAgain: ["10x5"],
    },
  ]) {
    await t.test(name, (t) => {
      const { decodedFor } = picturesIn(t, images);
      assert.deepEqual(
        decodedFor("a", "b"),
        images.map(([, width, height]) => `${width}x${height}`),
      );
      assert.deepEqual(decodedFor("b", "a"), decodedAgain);
    });
  }
});

test("the least recently asked for is dropped first", (t) => {
  const { decodedFor } = picturesIn(t, [
    ["a", 10, 5],
    ["b", 10, 4],
    ["c", 10, 3],
  ]);
  decodedFor("a", "b", "a", "c");
  assert.deepEqual(decodedFor("a", "c"), [], "a, asked for after b, is kept");
  assert.deepEqual(decodedFor("b"), ["10x4"], "b was dropped");
});

test("the pictures of the cards in view are kept, even past the limit, until the view changes", (t) => {
  const { load, decodedFor } = picturesIn(t, [
    ["a", 10, 5],
    ["b", 10, 5],
    ["c", 10, 5],
    ["d", 10, 4],
  ]);
  load.startView();
  for (const name of ["a", "b", "c"]) load(name);
  for (const name of ["a", "b", "c"]) load(name);
  assert.deepEqual(decodedFor(), [], "no picture of the view decoded again");
  // A new view with d: of the three, the oldest are dropped until the rest fit.
  assert.deepEqual(decodedFor("d", "c", "b"), ["10x4", "10x5"], "c kept beside d, b decoded again");
});

test("at most `entries` pictures are kept, however small", (t) => {
  const { decodedFor } = picturesIn(
    t,
    [
      ["a", 1, 1],
      ["b", 1, 1],
      ["c", 1, 1],
    ],
    { entries: 2 },
  );
  decodedFor("a", "b", "c");
  assert.deepEqual(decodedFor("b", "c"), []);
  assert.deepEqual(decodedFor("a"), ["1x1"]);
});

test("a picture whose file changed is decoded again; one that cannot be shown says why", (t) => {
  const { dir, load, decodedFor } = picturesIn(t, [["a", 10, 5]]);
  decodedFor("a");
  writeFileSync(path.join(dir, "a"), PNG.sync.write(new PNG({ width: 5, height: 5 })));
  assert.deepEqual(decodedFor("a"), ["5x5"]);
  writeFileSync(path.join(dir, "big"), PNG.sync.write(new PNG({ width: 11, height: 10 })));
  assert.throws(() => load("big"), /declares 11x10 pixels, more than the limit/);
  assert.throws(() => load("missing"), /ENOENT/);
});
