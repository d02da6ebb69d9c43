// The images one loader decodes declare at most the limit's pixels together: each past it is
// refused before it is decoded, PNG or JPEG.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import jpeg from "jpeg-js";
import { PNG } from "pngjs";

import { scratchDir } from "../tests/helpers.mjs";
import { imageLoader } from "./images.mjs";

const LIMITS = { max_image_file_bytes: 1 << 24, max_image_pixels: 4_000_000, max_total_image_pixels: 2_000_000 };

function encoded(format, width, height) {
  const data = Buffer.alloc(width * height * 4);
  return format === "png"
    ? PNG.sync.write(Object.assign(new PNG({ width, height }), { data }))
    : jpeg.encode({ width, height, data }).data;
}

test("the images decoded together declare at most the total: one pixel row below, at and above it", async (t) => {
  for (const [name, format, second, refused] of [
    ["below", "png", [999, 1000], false],
    ["at", "png", [1000, 1000], false],
    ["above", "png", [1001, 1000], true],
    ["above, a JPEG", "jpeg", [1001, 1000], true],
    ["at, a JPEG", "jpeg", [1000, 1000], false],
  ]) {
    await t.test(name, (t) => {
      const dir = scratchDir(t);
      writeFileSync(path.join(dir, "first"), encoded("png", 1000, 1000));
      writeFileSync(path.join(dir, "second"), encoded(format, ...second));
      const load = imageLoader((pixels) => pixels, LIMITS);
      assert.equal(load(path.join(dir, "first")).width, 1000);
      if (refused) {
        assert.throws(
          () => load(path.join(dir, "second")),
          /^Error: would take the cards' images past the limit of 2 million pixels together$/,
        );
      } else {
        assert.equal(load(path.join(dir, "second")).width, second[0]);
      }
      // The first again is the one decoded before, and counts once.
      assert.equal(load(path.join(dir, "first")).width, 1000);
    });
  }
});
