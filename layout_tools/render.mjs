// render LAYOUT.slint ROWS.json IMAGE_DIR OUT.png WIDTH HEIGHT CARDS_NAME CARD_PREVIEWS
//
// Shows the layout's Dashboard with the rows that card_previews wrote, on the X display in
// DISPLAY at the top left of the screen, and saves a picture of the window's WIDTH x HEIGHT
// pixels as the new file OUT.png. The screen is meant to be a virtual one started for this
// picture alone. Image paths in the rows are read relative to IMAGE_DIR; CARDS_NAME is the cards
// file the rows came from, as messages name it; CARD_PREVIEWS the program that wrote them, whose
// image limits the render applies again.
//
// A card whose image cannot be decoded shows the placeholder and the state card_previews gave it
// for having no image, with one warning line on standard error. Exits 1 with the compiler's
// diagnostics when the layout does not compile, and with one line on standard error when the
// picture cannot be taken or written, and 2 with one line when a Slint variable of the environment
// holds a value the runtime cannot take. OUT.png is created only once the picture is complete, and
// never over an existing file.

import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import * as slint from "slint-ui";

import { connectCardsInView } from "./lib/cards-in-view.mjs";
import { readImageLimits } from "./lib/card-previews.mjs";
import { cardImageOrNone, imageLoader } from "./lib/images.mjs";
import { startImageHolder, toSlintImage } from "./lib/live-images.mjs";
import { printable } from "./lib/printable.mjs";
import { checkedRefreshState, toSlintRow } from "./lib/rows.mjs";
import { checkSlintEnvironment } from "./lib/slint-environment.mjs";
import { compileForUser } from "./lib/user-layout.mjs";

// Its messages name the program a user runs, of which this is the renderer.
const PROGRAM = "render-dashboard";

checkSlintEnvironment(PROGRAM);

// How often the window is looked at until it has the asked size and two pictures in a row are
// the same, and how many looks it gets before the render gives up.
const LOOK_INTERVAL_MS = 150;
const MAX_LOOKS = 40;
// Longest one screenshot may take.
const PICTURE_TIMEOUT_MS = 10_000;

const [layoutPath, rowsPath, imageDir, out, width, height, cardsName, cardPreviews] = process.argv.slice(2);

function fail(message) {
  console.error(`${PROGRAM}: ${printable(message)}`);
  process.exit(1);
}

// Returns the PNG bytes of the top left `width` x `height` pixels of the screen. ImageMagick gets
// no LANGUAGE: at its start it looks its messages up in each language listed there, which took
// the render 0.7 s a picture for a LANGUAGE of 20,000 languages; the line that would quote its
// reason is in English anyway.
function takePicture(width, height) {
  return execFileSync(
    "import",
    ["-window", "root", "-crop", `${width}x${height}+0+0`, "+repage", "-strip", "PNG24:-"],
    {
      env: { ...process.env, LANGUAGE: "" },
      stdio: ["ignore", "pipe", "pipe"],
      maxBuffer: 4 * Number(width) * Number(height) + (1 << 20),
      timeout: PICTURE_TIMEOUT_MS,
    },
  );
}

if (!cardPreviews) {
  fail("usage: render LAYOUT.slint ROWS.json IMAGE_DIR OUT.png WIDTH HEIGHT CARDS_NAME CARD_PREVIEWS");
}

const { layout, dress } = compileForUser(PROGRAM, layoutPath, process.env);
const rows = JSON.parse(readFileSync(rowsPath, "utf8"));
const dashboard = new layout.Dashboard();
dress(dashboard);

// The pictures are made as the grid asks for its cards, so they go through a holder of their own
// rather than through the grid's cards.
startImageHolder();
let loadImage;
try {
  loadImage = imageLoader(toSlintImage, readImageLimits(cardPreviews));
} catch (error) {
  fail(error.message);
}

// card_previews checked each image at the path the kernel resolves from the cards file's folder,
// and so must the render: IMAGE_DIR is a link to that folder, and joining the two lexically, as
// path.resolve() does, would take "IMAGE_DIR/.." for the scratch folder itself.
function imagePath(image) {
  return path.isAbsolute(image) ? image : `${imageDir}/${image}`;
}

const imageOfCard = cardImageOrNone(PROGRAM, cardsName, rows, (image) => loadImage(imagePath(image)));

// Only the pictures of the cards drawn are decoded, as the grid asks for them, within the total
// of the image limits: a folder of notes may name a picture on each of a hundred thousand cards.
const slintCards = new Map();
function cardAt(index) {
  if (!slintCards.has(index)) {
    const card = rows.cards[index];
    slintCards.set(index, toSlintRow(card, layout, card.image === null ? undefined : imageOfCard(card.image, index)));
  }
  return slintCards.get(index);
}

// A plain array is converted at once, so one of each shape of row (the first card that names an
// image, and the first that names none) is given that way first, and a row the layout cannot take
// fails here rather than showing as an empty card. The grid then takes the cards of the rows in
// view, however many there are. The grid is drawn from its first card, so the first card that
// names an image is drawn unless no card drawn names one: its picture is one the render needs.
try {
  dashboard.refresh_state = checkedRefreshState(rows, layout);
  const withImage = rows.cards.findIndex((card) => card.image !== null);
  const withoutImage = rows.cards.findIndex((card) => card.image === null);
  dashboard.cards_in_view = [withImage, withoutImage].filter((index) => index !== -1).map(cardAt);
  connectCardsInView(dashboard, cardAt).show(rows.cards.length);
} catch (error) {
  fail(`the layout does not take the rows of ${cardsName}: ${error.message}`);
}
dashboard.show();

function keep(picture) {
  try {
    writeFileSync(out, picture, { flag: "wx" });
  } catch (error) {
    fail(`cannot write the picture: ${error.message}`);
  }
}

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
    current = takePicture(width, height);
  } catch (error) {
    // ImageMagick keeps its scratch files in TMPDIR, so a full disk shows here too.
    const said = String(error.stderr ?? error.message).trim();
    fail(
      `ImageMagick's import could not take the picture (${said}); check that TMPDIR has room and that display ${process.env.DISPLAY} works`,
    );
  }
  if (previous && previous.equals(current)) {
    keep(current);
    slint.quitEventLoop();
    return;
  }
  previous = current;
  setTimeout(pictureWhenSettled, LOOK_INTERVAL_MS);
}
setTimeout(pictureWhenSettled, LOOK_INTERVAL_MS);
await slint.runEventLoop();
dashboard.hide();
