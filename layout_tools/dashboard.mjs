// dashboard LAYOUT.slint CARDS_HEX CARD_PREVIEWS WATCH EVENTS [TYPED_HEX]
//
// The live dashboard: opens the layout's Dashboard window on the display of DISPLAY (or
// WAYLAND_DISPLAY) with the cards of CARDS.json, the file whose absolute name's bytes CARDS_HEX
// spells in hex digits, each card's preview and state from the view model through the
// CARD_PREVIEWS program. A link at that name is followed anew each time the file is read. It
// runs until the window is closed, or Ctrl+Q or Ctrl+W close it, and then exits 0. WATCH is
// "watch" to refresh whenever CARDS.json changes, "" otherwise; EVENTS is a file to which each
// event is appended as one line ("card-clicked 4", "selected 4", "refreshed 9", ...), or "" for
// none. TYPED_HEX spells, in the same way, CARDS.json as the user gave it, which the reason of a
// failed refresh names instead (default: CARDS_HEX).
//
// Exits 1 with one line on standard error when the cards cannot be read at the start, the layout
// does not compile (with the compiler's diagnostics), or no window can be opened. An events file
// that cannot be written is one warning line, and the window goes on without it.

import { closeSync, constants, fstatSync, ftruncateSync, openSync, statSync, writeSync } from "node:fs";
import { isUtf8 } from "node:buffer";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as slint from "slint-ui";

import { readRows } from "./lib/card-previews.mjs";
import { connectCardsInView } from "./lib/cards-in-view.mjs";
import { compileLayout } from "./lib/compile.mjs";
import { fontCoverage } from "./lib/font-coverage.mjs";
import { imageLoader } from "./lib/images.mjs";
import { printable } from "./lib/printable.mjs";
import { readsRightToLeft, toSlintRows } from "./lib/rows.mjs";
import { fitToScreen } from "./lib/screen.mjs";
import { NO_SELECTION, movedSelection } from "./lib/selection.mjs";
import { applyTheme } from "./lib/theme.mjs";
import { cjkFontFor, loadCatalogue, wantedLanguages } from "./lib/translations.mjs";

// How long the cards file must stay unchanged before --watch reads it: an editor's save is often
// several writes. A file that keeps changing is still read at least this often.
const WATCH_SETTLE_MS = 200;
const WATCH_LONGEST_WAIT_MS = 1000;
// How often --watch looks at the cards file.
const WATCH_INTERVAL_MS = 100;

const [layoutPath, cardsHex, cardPreviews, watchMode, eventsFile, typedHex = cardsHex] = process.argv.slice(2);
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

// Returns `bytes` as text: ASCII as it is, but a backslash doubled and any other byte as "\xHH".
function escapedBytes(bytes) {
  return [...bytes]
    .map((byte) =>
      byte === 0x5c
        ? "\\\\"
        : byte < 0x80
          ? String.fromCharCode(byte)
          : `\\x${byte.toString(16).toUpperCase().padStart(2, "0")}`,
    )
    .join("");
}

function fail(message) {
  console.error(printable(`dashboard: ${message}`));
  process.exit(1);
}

// Returns `text` on one line: each run of whitespace, line breaks included, as one space, and
// any other control character escaped.
function oneLine(text) {
  return printable(text.replace(/\s+/g, " ").trim());
}

// What a failure to open the events file says, by its error code.
const EVENTS_OPEN_FAILURES = {
  ELOOP: "is a link, which is not followed",
  ENXIO: "is not a regular file",
  EISDIR: "is a folder",
  ENOENT: "its folder does not exist",
  ENOTDIR: "its folder does not exist",
  EACCES: "cannot be written (permission denied)",
};

// What a failed write to the events file says, by its error code.
const EVENTS_WRITE_FAILURES = {
  ENOSPC: "the disk is full",
  EDQUOT: "the disk quota is used up",
  EFBIG: "is as large as this process may make a file",
  EIO: "an input or output error",
};

// Returns a descriptor of the events file, opened to append, or null after one warning line when
// it cannot be: a link at its name is not followed, and a FIFO, a device or a folder is refused
// before anything waits on it or is written to it.
function openEventsFile(file) {
  let fd;
  try {
    fd = openSync(
      file,
      constants.O_WRONLY |
        constants.O_APPEND |
        constants.O_CREAT |
        constants.O_NOFOLLOW |
        constants.O_NONBLOCK |
        constants.O_NOCTTY,
      0o644,
    );
  } catch (error) {
    warnEventsLost(file, EVENTS_OPEN_FAILURES[error.code] ?? error.message);
    return null;
  }
  if (!fstatSync(fd).isFile()) {
    closeSync(fd);
    warnEventsLost(file, "is not a regular file");
    return null;
  }
  return fd;
}

// Says in one line that the events file `file` takes no more events, and why.
function warnEventsLost(file, reason) {
  console.error(
    printable(`dashboard: warning: --events ${file}: ${oneLine(reason)}; events are not logged, the window goes on`),
  );
}

let eventsFd = eventsFile ? openEventsFile(eventsFile) : null;

// Appends one event line to the events file. A write that fails ends the logging with one
// warning line, and takes back what it wrote of its line, so the file holds whole lines only;
// the window goes on.
function logEvent(...words) {
  if (eventsFd === null) return;
  const line = Buffer.from(`${words.join(" ")}\n`);
  const sizeBefore = fstatSync(eventsFd).size;
  try {
    for (let written = 0; written < line.length; ) written += writeSync(eventsFd, line, written);
  } catch (error) {
    try {
      ftruncateSync(eventsFd, sizeBefore);
    } catch {
      // What could not be written cannot be taken back either; the warning below still holds.
    }
    closeSync(eventsFd);
    eventsFd = null;
    warnEventsLost(eventsFile, EVENTS_WRITE_FAILURES[error.code] ?? error.message);
  }
}

// Slint copies the pixels of an image each time a card is given them, and keeps each copy; an
// image it made itself is shared instead. Passing the pixels through this holder makes one.
// It is made with the window, which needs the display.
const ImageHolder = slint.loadSource(
  "export component ImageHolder inherits Window { in-out property <image> image; }",
  "image-holder.slint",
).ImageHolder;
let imageHolder;
function toSlintImage(pixels) {
  imageHolder.image = pixels;
  return imageHolder.image;
}

// The images of the last refresh by file, with what their file was when read: a refresh reuses
// an image whose file has not changed, and drops those no card shows any more.
let keptImages = new Map();

// Returns what identifies the content of `file` (a name, or the bytes of one): its device, inode,
// size and times; or null when it cannot be looked at.
function fileVersion(file) {
  try {
    const status = statSync(file, { bigint: true });
    return `${status.dev}:${status.ino}:${status.size}:${status.mtimeNs}:${status.ctimeNs}`;
  } catch {
    return null;
  }
}

// Returns a loader for one refresh: `load(file)` gives the image of `file` (a name, or the bytes
// of one), or throws an Error saying why it cannot. The image of a file unchanged since the last
// refresh is the one shown then; any other is read and decoded once, however many cards show it.
// `load.keep()` ends the refresh: its images are those the next one may reuse.
function refreshImageLoader() {
  const decode = imageLoader(toSlintImage);
  const used = new Map();
  const load = (file) => {
    const key = typeof file === "string" ? file : `bytes ${file.toString("hex")}`;
    if (!used.has(key)) {
      const version = fileVersion(file);
      const kept = keptImages.get(key);
      if (version !== null && kept?.version === version) {
        used.set(key, kept);
      } else {
        try {
          used.set(key, { version, image: decode(file) });
        } catch (error) {
          used.set(key, { error });
        }
      }
    }
    const { image, error } = used.get(key);
    if (error) throw error;
    return image;
  };
  load.keep = () => {
    keptImages = new Map([...used].filter(([, entry]) => entry.image !== undefined));
  };
  return load;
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
  const loadImage = refreshImageLoader();
  const imageOf = (image, index) => {
    try {
      return loadImage(imageFile(image));
    } catch (error) {
      const title = rows.cards[index].title;
      console.error(
        printable(
          `dashboard: warning: ${cardsName}: cards[${index}] "${title}": image "${image}" cannot be shown (${error.message}); the card shows no image`,
        ),
      );
      return undefined;
    }
  };
  const slintRows = toSlintRows(rows, layout, imageOf, inLayoutFont);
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

// The language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
const languages = wantedLanguages(process.env);
const catalogue = loadCatalogue(languages);
const compiled = compileLayout(layoutPath, catalogue);
if (!compiled.ok) {
  console.error([`dashboard: ${printable(layoutPath)} does not compile:`, ...compiled.diagnostics].join("\n"));
  process.exit(1);
}
const layout = compiled.module;

let firstRows;
try {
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

// One card's notes as the details show them, each saying whether its body reads from right to
// left; made a row at a time, as the window asks for them.
class NotesModel extends slint.Model {
  constructor(notes) {
    super();
    this.notes = notes;
  }

  rowCount() {
    return this.notes.length;
  }

  rowData(row) {
    const note = this.notes[row];
    return note && { ...note, right_to_left: readsRightToLeft(note.body) };
  }
}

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
// Whether the layout's font has a character, once the font is chosen.
let inLayoutFont;
try {
  slint.setXdgAppId(APPLICATION_ID);
  dashboard = new layout.Dashboard();
  // DASHBOARD_THEME: light or dark; empty, the style's colour scheme.
  applyTheme(dashboard, process.env.DASHBOARD_THEME);
  dashboard.right_to_left = catalogue?.rightToLeft ?? false;
  dashboard.font_family = cjkFontFor(languages) ?? dashboard.font_family;
  inLayoutFont = fontCoverage(dashboard.font_family);
  imageHolder = new ImageHolder();
} catch (error) {
  // winit's message ends with the reason, after the place in its source.
  const reason = oneLine(error.message).split(": ").at(-1);
  fail(`cannot open a window (${reason}); run it on a desktop, or on a virtual screen: 'xvfb-run scripts/dashboard'`);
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

// Refreshes once the cards file has stopped changing for WATCH_SETTLE_MS, and at least every
// WATCH_LONGEST_WAIT_MS while it keeps changing. The file is looked at by its name every
// WATCH_INTERVAL_MS, rather than through its folder's change notices: so a link at the name is
// followed anew each time, and a file or a folder that is removed and made again is picked up
// once it is back.
function watchCards() {
  let seen = fileVersion(cardsFile);
  let settling = null;
  let firstUnread = null;
  const readNow = () => {
    settling = null;
    firstUnread = null;
    refresh();
  };
  setInterval(() => {
    const version = fileVersion(cardsFile);
    if (version === seen) return;
    seen = version;
    firstUnread ??= Date.now();
    clearTimeout(settling);
    const waited = Date.now() - firstUnread;
    settling = setTimeout(readNow, Math.max(0, Math.min(WATCH_SETTLE_MS, WATCH_LONGEST_WAIT_MS - waited)));
  }, WATCH_INTERVAL_MS);
}

if (watchMode === "watch") watchCards();

await slint.runEventLoop();
process.exit(0);
