// dashboard LAYOUT.slint CARDS_HEX CARD_PREVIEWS WATCH EVENTS_HEX [TYPED_HEX [SOURCE [SORT]]]
//
// The live dashboard: opens the layout's Dashboard window on the display of DISPLAY (or
// WAYLAND_DISPLAY) with the cards of CARDS.json, the file whose absolute name's bytes CARDS_HEX
// spells in hex digits, each card's preview and state from the view model through the
// CARD_PREVIEWS program; or, when SOURCE is "folder", with a card for each Markdown note of the
// folder that CARDS_HEX spells, in the order SORT (modified, title or path), streamed in by
// card_previews --stream so that the first screen shows before the rest is read. A link at that
// name is followed anew each time the file is read. It runs until the window is closed, or
// Ctrl+Q or Ctrl+W close it, and then exits 0. WATCH is "watch" to refresh whenever CARDS.json
// changes, or to show each note of the folder as it is saved, added, removed or renamed; ""
// otherwise. EVENTS_HEX spells, in the same way, a file to which each event is appended as one
// line ("card-clicked 4", "selected 4", "refreshed 9", "filtered 3", "note-opened a/b.md", ...),
// or is "" for none. TYPED_HEX spells, in the same way, CARDS.json as the user gave it, which
// the reason of a failed refresh names instead (default: CARDS_HEX).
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
import { FolderCards, cardMatches, foldedForFilter, noteId } from "./lib/folder-cards.mjs";
import { cardImageOrNone } from "./lib/images.mjs";
import { logEvent, openEventsLog } from "./lib/events-log.mjs";
import { recentImageLoader, refreshImageLoader, startImageHolder } from "./lib/live-images.mjs";
import { NotesModel } from "./lib/notes-model.mjs";
import { streamNotes } from "./lib/notes-stream.mjs";
import { openNote } from "./lib/open-note.mjs";
import { escapedBytes, oneLine, printable } from "./lib/printable.mjs";
import { toSlintRow, toSlintRows } from "./lib/rows.mjs";
import { fitToScreen } from "./lib/screen.mjs";
import { NO_SELECTION, movedSelection } from "./lib/selection.mjs";
import { checkSlintEnvironment } from "./lib/slint-environment.mjs";
import { compileForUser } from "./lib/user-layout.mjs";
import { watchCards } from "./lib/watch.mjs";

checkSlintEnvironment("dashboard");

const [
  layoutPath,
  cardsHex,
  cardPreviews,
  watchMode,
  eventsHex,
  typedHex = cardsHex,
  source = "cards",
  sortOrder = "modified",
] = process.argv.slice(2);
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

// Returns the file of `image`, a path that a card gives relative to the cards file's folder, or
// to the folder of notes.
function imageFile(image) {
  if (path.isAbsolute(image)) return image;
  const base = source === "folder" ? cardsFile : null;
  if (typeof cardsFile === "string") return path.resolve(base ?? path.dirname(cardsFile), image);
  const folder = base ?? cardsFile.subarray(0, cardsFile.lastIndexOf("/") + 1);
  return Buffer.concat([folder, Buffer.from(source === "folder" ? `/${image}` : image)]);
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

// The cards of a cards file, read whole at each refresh, as the window shows them: those the
// filter leaves, each with its notes.
function cardsFileSource(firstRows) {
  let cards;
  let notes;
  let shown = [];
  let filter = "";
  const take = (rows) => {
    ({ cards, notes } = showable(rows, layout));
    shown = cards.flatMap((card, index) => (cardMatches(card, filter) ? [index] : []));
  };
  take(firstRows);
  return {
    get count() {
      return shown.length;
    },
    get total() {
      return cards.length;
    },
    rowAt: (index) => cards[shown[index]],
    idAt: (index) => shown[index],
    indexOf: (id) => shown.indexOf(id),
    details(index, show) {
      const { title, title_right_to_left, image } = cards[shown[index]];
      show({ title, title_right_to_left, image, notes: notes[shown[index]] });
    },
    setFilter(text) {
      filter = foldedForFilter(text);
      shown = cards.flatMap((card, index) => (cardMatches(card, filter) ? [index] : []));
    },
    async refresh() {
      take(await readCards());
    },
    open() {},
    startView() {},
  };
}

// The notes of the folder, streamed in by card_previews --stream and, with --watch, kept up to
// date note by note. Calls `changed()` whenever the cards change, and `ended(reason)` when
// card_previews stops by itself. Resolves once the first cards are in (or the folder is empty);
// rejects with card_previews' reason when it stops before.
function folderSource(changed, ended) {
  const loadImage = recentImageLoader(imageLimits);
  const warnedImages = new Set();
  let cards = new FolderCards();
  let filter = "";
  let stream;
  let pendingDetails = null;
  const imageOf = (card) => {
    if (card.image === null) return undefined;
    try {
      return loadImage(imageFile(card.image));
    } catch (error) {
      if (!warnedImages.has(card.image)) {
        warnedImages.add(card.image);
        console.error(
          printable(
            `dashboard: warning: ${cardsName}: ${card.path}: image "${card.image}" cannot be shown (${error.message}); the card shows no image`,
          ),
        );
      }
      return undefined;
    }
  };
  // Starts reading the folder into `into`; resolves once its first cards are in.
  const start = (into) =>
    new Promise((resolve, reject) => {
      let started = false;
      let loaded = false;
      // A change once the whole folder is in: a note saved, added, removed or renamed.
      const noteChanged = () => {
        if (loaded && into === cards) logEvent("notes-changed", into.total);
      };
      // The cards read before, and their watch, stay until the new ones are in: a refresh that
      // fails leaves them on screen, still kept up to date.
      const begin = () => {
        if (!started) {
          started = true;
          stream?.stop();
          stream = running;
          resolve();
        }
      };
      const folder = typeof cardsFile === "string" ? cardsFile : { name: cardsName };
      const running = streamNotes(
        { cardPreviews, runner: RAW_NAME_RUNNER, folder, order: sortOrder, watch: watchMode === "watch" },
        {
          onCards(rows) {
            into.put(rows);
            if (into === cards) changed();
            noteChanged();
            begin();
          },
          onRemoved(gone) {
            into.remove(gone);
            if (into === cards) changed();
            noteChanged();
          },
          onLoaded(count) {
            loaded = true;
            // The lines the cards came in are garbage now; collected at once, they leave the
            // resident size to the cards themselves.
            globalThis.gc?.();
            logEvent("loaded", count);
            begin();
          },
          onDetails(details) {
            if (pendingDetails?.id === noteId(details)) pendingDetails.show(details.notes ?? []);
          },
          onWarning: (line) => console.error(line),
          onEnd(reason) {
            if (!started) reject(new Error(reason));
            else ended(reason);
          },
        },
      );
    });
  return {
    start: () => start(cards),
    get count() {
      return cards.count;
    },
    get total() {
      return cards.total;
    },
    rowAt: (index) => {
      const card = cards.at(index);
      return toSlintRow(card, layout, imageOf(card));
    },
    idAt: (index) => cards.at(index).id,
    indexOf: (id) => cards.indexOf(id),
    startView: () => loadImage.startView(),
    // The notes are read again when asked for: the window keeps no note's text.
    details(index, show) {
      const card = cards.at(index);
      const row = toSlintRow(card, layout, imageOf(card));
      const base = { title: row.title, title_right_to_left: row.title_right_to_left, image: row.image };
      pendingDetails = { id: card.id, show: (notes) => show({ ...base, notes }) };
      show({ ...base, notes: [{ aux_text: card.path, body: "" }] });
      stream.askDetails(card.id);
    },
    setFilter(text) {
      filter = text;
      cards.setFilter(text);
    },
    async refresh() {
      const fresh = new FolderCards();
      fresh.setFilter(filter);
      await start(fresh);
      cards = fresh;
    },
    open(index) {
      const card = cards.at(index);
      if (card.file !== undefined || typeof cardsFile !== "string") {
        console.error(printable(`dashboard: ${card.path}: its name is not UTF-8, which xdg-open cannot be given`));
        return;
      }
      logEvent("note-opened", card.path);
      openNote(path.join(cardsFile, card.path), (reason) => {
        console.error(printable(`dashboard: ${card.path}: ${reason}`));
        logEvent("open-failed", reason);
      });
    },
  };
}

let layout;
let dress;
let imageLimits;
let firstRows;
// The host's state: the cards, the selected card's index among those shown, and what identifies
// that card, which a change to the cards or the filter keeps selected wherever it goes.
let cards;
let selected = NO_SELECTION;
let selectedId;
let detailsOpen = false;
let refreshing = false;
let refreshAgain = false;
// The window, and the grid's cards once it is made: the host's cards of the rows in view.
let dashboard;
let grid;
try {
  imageLimits = readImageLimits(cardPreviews);
  if (source === "folder") {
    cards = folderSource(cardsChanged, (reason) => {
      dashboard.refresh_problem = oneLine(reason);
      dashboard.refresh_state = "error";
      console.error(`dashboard: ${oneLine(reason)}; the cards read before stay on screen`);
      logEvent("refresh-failed", oneLine(reason));
    });
    // The folder is listed while the layout compiles.
    const started = cards.start();
    ({ layout, dress } = compileForUser("dashboard", layoutPath, process.env));
    await started;
  } else {
    ({ layout, dress } = compileForUser("dashboard", layoutPath, process.env));
    firstRows = await readCards();
    selected = selectedIn(firstRows);
  }
} catch (error) {
  fail(error.message);
}

// A card shows as selected or not; the pointer alone gives the hovered look.
function rowAt(index) {
  return { ...cards.rowAt(index), selection: index === selected ? "selected" : "none" };
}

// Shows the selected card's details; closes the details when no card is selected any more.
function showDetails() {
  if (selected === NO_SELECTION) {
    closeDetails();
    return;
  }
  // The notes go to the window as a model of their own, which it reads a row at a time as they
  // come into view, rather than as an array it would copy whole.
  cards.details(selected, ({ notes, ...details }) => {
    dashboard.details = { ...details, notes: new NotesModel(notes) };
  });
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
  selectedId = index === NO_SELECTION ? undefined : cards.idAt(index);
  grid.update();
  if (index === NO_SELECTION) {
    logEvent("selection-cleared");
    return;
  }
  dashboard.scroll_to_card(index);
  logEvent("selected", index);
}

// Shows the cards as they are now, keeping the selected card selected wherever it went.
function showCards() {
  selected = selectedId === undefined ? NO_SELECTION : cards.indexOf(selectedId);
  if (selected === NO_SELECTION) selectedId = undefined;
  dashboard.total_card_count = cards.total;
  grid.show(cards.count);
  if (detailsOpen) showDetails();
}

// The cards of the folder changed: a change to a note, or more of them streamed in.
function cardsChanged() {
  if (grid === undefined) return;
  showCards();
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
    await cards.refresh();
    showCards();
    dashboard.refresh_state = "idle";
    logEvent("refreshed", cards.total);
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
    const moved = movedSelection(selected, columns, rows, cards.count, dashboard.columns);
    if (moved !== selected) select(moved);
  };
  dashboard.clear_selection = () => {
    if (selected !== NO_SELECTION) select(NO_SELECTION);
  };
  const selectAt = (index) => {
    if (index !== selected) select(index);
  };
  dashboard.select_first = () => selectAt(cards.count === 0 ? NO_SELECTION : 0);
  dashboard.select_last = () => selectAt(cards.count - 1);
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
  dashboard.filter_changed = (text) => {
    cards.setFilter(text);
    showCards();
    logEvent("filtered", cards.count);
  };
  dashboard.open_selected = () => {
    if (selected !== NO_SELECTION) cards.open(selected);
  };
  dashboard.card_opened = (index) => {
    if (index !== selected) select(index);
    cards.open(index);
  };
}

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
// The pictures of a cards file are made once the window is, which they need.
try {
  if (source !== "folder") {
    cards = cardsFileSource(firstRows);
    if (selected !== NO_SELECTION) selectedId = cards.idAt(selected);
  }
} catch (error) {
  fail(error.message);
}
connect();
grid = connectCardsInView(dashboard, rowAt, () => cards.startView());
dashboard.total_card_count = cards.total;
grid.show(cards.count);
dashboard.show();
// The layout asks for more than a small screen at a large scale factor holds.
fitToScreen(dashboard.window, process.env);
if (selected !== NO_SELECTION) dashboard.scroll_to_card(selected);
logEvent("shown", cards.count);

if (watchMode === "watch" && source !== "folder") watchCards(cardsFile, refresh);

await slint.runEventLoop();
process.exit(0);
