// dashboard LAYOUT.slint CARDS_HEX CARD_PREVIEWS WATCH EVENTS_HEX [TYPED_HEX]
//
// The live dashboard: opens the layout's Dashboard window on the display of DISPLAY (or
// WAYLAND_DISPLAY) with the cards of CARDS.json, the file whose absolute name's bytes CARDS_HEX
// spells in hex digits, each card's preview and state from the view model through the
// CARD_PREVIEWS program. A link at that name is followed anew each time the file is read. It
// runs until the window is closed, or Ctrl+Q or Ctrl+W close it, and then exits 0. WATCH is
// "watch" to refresh whenever CARDS.json changes, "" otherwise; EVENTS_HEX spells, in the same
// way, a file to which each event is appended as one line ("card-clicked 4", "selected 4",
// "refreshed 9", ...), or is "" for none. TYPED_HEX spells, in the same way, CARDS.json as the user gave it, which the reason of a
// failed refresh names instead (default: CARDS_HEX).
//
// Exits 1 with one line on standard error when the cards cannot be read at the start, the layout
// does not compile (with the compiler's diagnostics), or no window can be opened. An events file
// that cannot be written is one warning line, and the window goes on without it. Exits 2 with one
// line when a Slint variable of the environment holds a value the runtime cannot take.

import { isUtf8 } from "node:buffer";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as slint from "slint-ui";

import { readImageLimits, readRows } from "./lib/card-previews.mjs";
import { connectCardsInView } from "./lib/cards-in-view.mjs";
import { cardImageOrNone } from "./lib/images.mjs";
import { logEvent, openEventsLog } from "./lib/events-log.mjs";
import { refreshImageLoader, startImageHolder } from "./lib/live-images.mjs";
import { NotesModel } from "./lib/notes-model.mjs";
import { escapedBytes, oneLine, printable } from "./lib/printable.mjs";
import { toSlintRows } from "./lib/rows.mjs";
import { fitToScreen } from "./lib/screen.mjs";
import { NO_SELECTION, movedSelection } from "./lib/selection.mjs";
import { checkSlintEnvironment } from "./lib/slint-environment.mjs";
import { compileForUser } from "./lib/user-layout.mjs";
import { watchCards } from "./lib/watch.mjs";

checkSlintEnvironment("dashboard");

const [layoutPath, cardsHex, cardPreviews, watchMode, eventsHex, typedHex = cardsHex] = process.argv.slice(2);
// What the desktop groups the window by: its X11 class and its Wayland application id.
const APPLICATION_ID = "dashboard";

// The cards file's name comes as the hex digits of its bytes: an argument reaches Node as UTF-8,
// which a file name need not be. A name that is UTF-8 is used as it is; any other is given to
// the file system as its bytes, to messages with its other bytes escaped ("\xFF"), and to
// card_previews through RAW_NAME_RUNNER, which turns those escapes back into the bytes.
const cardsBytes = Buffer.from(cardsHex, "hex");
const cardsFile = isUtf8(cardsBytes) ? cardsBytes.toString() : cardsBytes;
const cardsName = typeof cardsFile === "string" ? cardsFile : escapedBytes(cardsBytes);
const typedBytes = Buffer.from(typedHex, "hex");
const typedName = isUtf8(typedBytes) ? typedBytes.toString() : escapedBytes(typedBytes);
const RAW_NAME_RUNNER = fileURLToPath(new URL("../scripts/lib/run-on-escaped-name", import.meta.url));
process.env.RAW_NAME_PROGRAM = cardPreviews;

function fail(message) {
  console.error(printable(`dashboard: ${message}`));
  process.exit(1);
}

if (eventsHex) {
  const eventsBytes = Buffer.from(eventsHex, "hex");
  openEventsLog(isUtf8(eventsBytes) ? eventsBytes.toString() : eventsBytes);
}

// Returns the file of `image`, a path that a card gives relative to the cards file's folder.
function imageFile(image) {
  if (path.isAbsolute(image)) return image;
  if (typeof cardsFile === "string") return path.resolve(path.dirname(cardsFile), image);
  return Buffer.concat([cardsFile.subarray(0, cardsFile.lastIndexOf("/") + 1), Buffer.from(image)]);
}

// Returns what the layout shows for `rows`: the cards and, for the details, each card's notes.
// Image paths are read relative to the cards file, each file once; a card whose image cannot be
// shown gets the placeholder, and one warning line on standard error. Throws an Error when the
// layout does not know a state.
function showable(rows, layout) {
  const loadImage = refreshImageLoader(imageLimits);
  const imageOf = cardImageOrNone("dashboard", cardsName, rows, (image) => loadImage(imageFile(image)));
  const slintRows = toSlintRows(rows, layout, imageOf);
  loadImage.keep();
  return { cards: slintRows.cards, notes: rows.cards.map((card) => card.notes) };
}

// Resolves to the rows of the cards file, passing on card_previews' warnings about cards it could
// still show.
async function readCards() {
  const { rows, warnings } =
    typeof cardsFile === "string"
      ? await readRows(cardPreviews, cardsFile)
      : await readRows(RAW_NAME_RUNNER, cardsName);
  for (const line of warnings) console.error(line);
  return rows;
}

// The first card that the cards file marks as selected, if any.
function selectedIn(rows) {
  const index = rows.cards.findIndex((card) => card.selection === "Selected");
  return index === -1 ? NO_SELECTION : index;
}

const { layout, dress } = compileForUser("dashboard", layoutPath, process.env);

let firstRows;
let imageLimits;
try {
  imageLimits = readImageLimits(cardPreviews);
  firstRows = await readCards();
} catch (error) {
  fail(error.message);
}

// The host's state: the last cards read, and the selected card's index.
let cards;
let notes;
let selected = selectedIn(firstRows);
let detailsOpen = false;
let refreshing = false;
let refreshAgain = false;

// A card shows as selected or not; the pointer alone gives the hovered look.
function rowAt(index) {
  return { ...cards[index], selection: index === selected ? "selected" : "none" };
}

// The grid's cards, once the window is made: the host's cards of the rows in view.
let grid;

// Shows the selected card's details, as the last cards read have them; closes the details when no
// card is selected any more.
function showDetails() {
  if (selected === NO_SELECTION) {
    closeDetails();
    return;
  }
  // The notes go to the window as a model of their own, which it reads a row at a time as they
  // come into view, rather than as an array it would copy whole.
  const { title, title_right_to_left, image } = cards[selected];
  dashboard.details = { title, title_right_to_left, image, notes: new NotesModel(notes[selected]) };
  if (!detailsOpen) {
    detailsOpen = true;
    dashboard.details_open = true;
    logEvent("details-opened", selected);
  }
}

function closeDetails() {
  detailsOpen = false;
  dashboard.details_open = false;
  logEvent("details-closed");
}

function select(index) {
  selected = index;
  grid.update();
  if (index === NO_SELECTION) {
    logEvent("selection-cleared");
    return;
  }
  dashboard.scroll_to_card(index);
  logEvent("selected", index);
}

async function refresh() {
  if (refreshing) {
    refreshAgain = true;
    return;
  }
  refreshing = true;
  dashboard.refresh_state = "refreshing";
  logEvent("refresh-started");
  try {
    const fresh = showable(await readCards(), layout);
    cards = fresh.cards;
    notes = fresh.notes;
    if (selected >= cards.length) selected = NO_SELECTION;
    grid.show(cards.length);
    if (detailsOpen) showDetails();
    dashboard.refresh_state = "idle";
    logEvent("refreshed", cards.length);
  } catch (error) {
    const reason = oneLine(error.message.replaceAll(cardsName, typedName));
    dashboard.refresh_problem = reason;
    dashboard.refresh_state = "error";
    console.error(`dashboard: ${reason}; the cards read before stay on screen`);
    logEvent("refresh-failed", reason);
  }
  refreshing = false;
  // What the cards read before held is garbage now; collected at once, it leaves the resident
  // size where it was, where the engine's own pace would let it creep up for a thousand
  // refreshes. scripts/dashboard gives Node --expose-gc.
  globalThis.gc?.();
  if (refreshAgain) {
    refreshAgain = false;
    refresh();
  }
}

// Wires the window's callbacks to the host.
function connect() {
  dashboard.card_clicked = (index) => {
    logEvent("card-clicked", index);
    select(index);
  };
  dashboard.move_selection = (columns, rows) => {
    const moved = movedSelection(selected, columns, rows, cards.length, dashboard.columns);
    if (moved !== selected) select(moved);
  };
  dashboard.clear_selection = () => {
    if (selected !== NO_SELECTION) select(NO_SELECTION);
  };
  const selectAt = (index) => {
    if (index !== selected) select(index);
  };
  dashboard.select_first = () => selectAt(cards.length === 0 ? NO_SELECTION : 0);
  dashboard.select_last = () => selectAt(cards.length - 1);
  dashboard.quit = () => {
    dashboard.hide();
    slint.quitEventLoop();
  };
  dashboard.open_details = () => {
    if (selected !== NO_SELECTION) showDetails();
  };
  dashboard.close_details = closeDetails;
  dashboard.refresh = () => {
    refresh();
  };
}

let dashboard;
try {
  slint.setXdgAppId(APPLICATION_ID);
  dashboard = new layout.Dashboard();
  dress(dashboard);
  startImageHolder();
} catch (error) {
  // winit's message ends with the reason, after the place in its source.
  const reason = oneLine(error.message).split(": ").at(-1);
  const invokedAs = process.env.DASHBOARD_INVOKED_AS ?? "dashboard";
  fail(`cannot open a window (${reason}); run it on a desktop, or on a virtual screen: 'xvfb-run ${invokedAs}'`);
}
try {
  ({ cards, notes } = showable(firstRows, layout));
} catch (error) {
  fail(error.message);
}
connect();
grid = connectCardsInView(dashboard, rowAt);
grid.show(cards.length);
dashboard.show();
// The layout asks for more than a small screen at a large scale factor holds.
fitToScreen(dashboard.window, process.env);
if (selected !== NO_SELECTION) dashboard.scroll_to_card(selected);
logEvent("shown", cards.length);

if (watchMode === "watch") watchCards(cardsFile, refresh);

await slint.runEventLoop();
process.exit(0);
