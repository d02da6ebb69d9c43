// Card pictures, as the pixels that Slint shows.

import { readFileSync } from "node:fs";

import { PNG } from "pngjs";

// Returns the PNG at `file` as the { width, height, data } image that Slint takes. Throws an
// Error whose message is one line naming the file and the problem when it cannot be read.
export function loadPng(file) {
  try {
    const png = PNG.sync.read(readFileSync(file));
    return { width: png.width, height: png.height, data: new Uint8Array(png.data) };
  } catch (error) {
    throw new Error(`${file}: cannot be read as a PNG image (${error.message}); fix the card's "image" path`);
  }
}
