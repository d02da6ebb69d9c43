// render LAYOUT.slint ROWS.json IMAGE_DIR OUT.png WIDTH HEIGHT
//
// Shows the layout's Dashboard with the rows that card_previews wrote, on the X display in
// DISPLAY at the top left of the screen, and saves a picture of the window's WIDTH x HEIGHT
// pixels to OUT.png. The screen is meant to be a virtual one started for this picture alone.
// Image paths in the rows are read relative to IMAGE_DIR.
//
// Exits 1 with the compiler's diagnostics when the layout does not compile, and with one line on
// standard error when an image cannot be read or the picture cannot be taken. OUT.png is written
// only once the picture is complete.

import { execFileSync } from "node:child_process";
import { readFileSync, renameSync, rmSync } from "node:fs";
import path from "node:path";

import { PNG } from "pngjs";
import * as slint from "slint-ui";

import { compileLayout } from "./lib/compile.mjs";
import { toSlintRows } from "./lib/rows.mjs";

// How often the window is looked at until it has the asked size and two pictures in a row are
// the same, and how many looks it gets before the render gives up.
const LOOK_INTERVAL_MS = 150;
const MAX_LOOKS = 40;

const [layoutPath, rowsPath, imageDir, out, width, height] = process.argv.slice(2);
// Pictures are taken here until one is kept as OUT.png.
const draft = `${out}.draft.png`;

function fail(message) {
  rmSync(draft, { force: true });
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
const dashboard = new compiled.module.Dashboard();
// A plain array, unlike a model, is converted at once, so a row the layout cannot take fails
// here rather than showing as an empty card.
try {
  dashboard.refresh_state = slintRows.refreshState;
  dashboard.cards = slintRows.cards;
} catch (error) {
  fail(`the layout does not take the rows of ${rowsPath}: ${error.message}`);
}
dashboard.show();

// Looks at the window until it has the asked size (which only a mapped window takes, so it is
// asked again while it has not) and has finished drawing: two pictures in a row are the same.
const wanted = { width: Number(width), height: Number(height) };
let previous = null;
let looks = 0;
function pictureWhenSettled() {
  looks += 1;
  if (looks > MAX_LOOKS) {
    fail(`the window did not settle at ${width}x${height} within ${(MAX_LOOKS * LOOK_INTERVAL_MS) / 1000}s`);
  }
  const size = dashboard.window.physicalSize;
  if (size.width !== wanted.width || size.height !== wanted.height) {
    dashboard.window.physicalSize = wanted;
    previous = null;
    setTimeout(pictureWhenSettled, LOOK_INTERVAL_MS);
    return;
  }
  let current;
  try {
    current = takePicture(draft, width, height);
  } catch (error) {
    fail(`cannot take a picture of display ${process.env.DISPLAY}: ${error.stderr ?? error.message}`);
  }
  if (previous && previous.equals(current)) {
    renameSync(draft, out);
    slint.quitEventLoop();
    return;
  }
  previous = current;
  setTimeout(pictureWhenSettled, LOOK_INTERVAL_MS);
}
setTimeout(pictureWhenSettled, LOOK_INTERVAL_MS);
await slint.runEventLoop();
dashboard.hide();
