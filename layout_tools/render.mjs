// render LAYOUT.slint ROWS.json IMAGE_DIR OUT.png WIDTH HEIGHT
//
// Shows the layout's Dashboard with the rows that card_previews wrote, on the X display in
// DISPLAY at the top left of the screen, and saves a picture of the window's WIDTH x HEIGHT
// pixels to OUT.png. The screen is meant to be a virtual one started for this picture alone.
// Image paths in the rows are read relative to IMAGE_DIR.
//
// Exits 1 with one line on standard error when the layout does not compile, an image cannot be
// read, or the picture cannot be taken.

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";

import { PNG } from "pngjs";
import * as slint from "slint-ui";

import { compileLayout } from "./lib/compile.mjs";
import { toSlintRows } from "./lib/rows.mjs";

// How long the window gets to draw before the picture is compared with the previous one, and how
// many pictures are taken at most before the last one is kept. Drawing finishes within the first
// interval on an idle machine; the comparison covers a slow one.
const SETTLE_MS = 400;
const MAX_PICTURES = 10;

function fail(message) {
  console.error(`render: ${message}`);
  process.exit(1);
}

// The pixels of the PNG at `file`, as the { width, height, data } image that Slint takes.
function loadImage(file) {
  try {
    const png = PNG.sync.read(readFileSync(file));
    return { width: png.width, height: png.height, data: new Uint8Array(png.data) };
  } catch (error) {
    fail(`${file}: cannot be read as a PNG image (${error.message}); fix the card's "image" path`);
  }
}

// Saves the top left `width` x `height` pixels of the screen to `out` and returns their bytes.
function takePicture(out, width, height) {
  execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+0+0`, "+repage", "-strip", `PNG24:${out}`], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  return readFileSync(out);
}

const [layoutPath, rowsPath, imageDir, out, width, height] = process.argv.slice(2);
if (!height) {
  fail("usage: render LAYOUT.slint ROWS.json IMAGE_DIR OUT.png WIDTH HEIGHT");
}

const compiled = compileLayout(layoutPath);
if (!compiled.ok) {
  fail(`${layoutPath} does not compile:\n${compiled.diagnostics.join("\n")}`);
}
const rows = JSON.parse(readFileSync(rowsPath, "utf8"));
let slintRows;
try {
  slintRows = toSlintRows(rows, compiled.module, (image) => loadImage(path.resolve(imageDir, image)));
} catch (error) {
  fail(error.message);
}
const { refreshState, cards } = slintRows;
const dashboard = new compiled.module.Dashboard();
dashboard.refresh_state = refreshState;
dashboard.cards = new slint.ArrayModel(cards);
dashboard.window.physicalSize = { width: Number(width), height: Number(height) };
dashboard.show();

// Keeps taking pictures until two in a row are the same: the window has finished drawing.
let previous = null;
let taken = 0;
function pictureWhenSettled() {
  let current;
  try {
    current = takePicture(out, width, height);
  } catch (error) {
    fail(`cannot take a picture of display ${process.env.DISPLAY}: ${error.stderr ?? error.message}`);
  }
  taken += 1;
  if ((previous && previous.equals(current)) || taken === MAX_PICTURES) {
    slint.quitEventLoop();
    return;
  }
  previous = current;
  setTimeout(pictureWhenSettled, SETTLE_MS);
}
setTimeout(pictureWhenSettled, SETTLE_MS);
await slint.runEventLoop();
dashboard.hide();
