// dashboard LAYOUT.slint CARDS.json CARD_PREVIEWS WATCH EVENTS [CARDS_NAME]
//
// The live dashboard: opens the layout's Dashboard window on the display of DISPLAY (or
// WAYLAND_DISPLAY) with the cards of CARDS.json, each card's preview and state from the view
// model through the CARD_PREVIEWS program. It runs until the window is closed, or Ctrl+Q or
// Ctrl+W close it, and then exits 0. WATCH is "watch" to refresh whenever CARDS.json changes, ""
// otherwise; EVENTS is a file to which each event is appended as one line ("card-clicked 4",
// "selected 4", "refreshed 9", ...), or "" for none. CARDS_NAME is CARDS.json as the user gave
// it, which the reason of a failed refresh names instead (default: CARDS.json).
//
// Exits 1 with one line on standard error when the cards cannot be read at the start, the layout
// does not compile (with the compiler's diagnostics), or no window can be opened.

import { appendFileSync, watch } from "node:fs";
import path from "node:path";

import * as slint from "slint-ui";

import { readRows } from "./lib/card-previews.mjs";
import { compileLayout } from "./lib/compile.mjs";
import { imageLoader } from "./lib/images.mjs";
import { printable } from "./lib/printable.mjs";
import { readsRightToLeft, toSlintRows } from "./lib/rows.mjs";
import { fitToScreen } from "./lib/screen.mjs";
import { NO_SELECTION, movedSelection } from "./lib/selection.mjs";
import { applyTheme } from "./lib/theme.mjs";
import { cjkFontFor, loadCatalogue, wantedLanguages } from "./lib/translations.mjs";

// How long the cards file must stay unchanged before --watch reads it: an editor's save is often
// several writes.
const WATCH_SETTLE_MS = 200;

const [layoutPath, cardsFile, cardPreviews, watchMode, eventsFile, cardsName = cardsFile] = process.argv.slice(2);
// What the desktop groups the window by: its X11 class and its Wayland application id.
const APPLICATION_ID = "dashboard";

function fail(message) {
  console.error(printable(`dashboard: ${message}`));
  process.exit(1);
}

// Returns `text` on one line: each run of whitespace, line breaks included, as one space, and
// any other control character escaped.
function oneLine(text) {
  return printable(text.replace(/\s+/g, " ").trim());
}

function logEvent(...words) {
  if (eventsFile) appendFileSync(eventsFile, `${words.join(" ")}\n`);
}

// Returns what the layout shows for `rows`: the cards and, for the details, each card's notes.
// Image paths are read relative to the cards file, each file once; a card whose image cannot be
// shown gets the placeholder, and one warning line on standard error. Throws an Error when the
// layout does not know a state.
function showable(rows, layout) {
  const cardsDir = path.dirname(cardsFile);
  const loadImage = imageLoader((pixels) => pixels);
  const imageOf = (image, index) => {
    try {
      return loadImage(path.resolve(cardsDir, image));
    } catch (error) {
      const title = rows.cards[index].title;
      console.error(
        printable(
          `dashboard: warning: ${cardsFile}: cards[${index}] "${title}": image "${image}" cannot be shown (${error.message}); the card shows no image`,
        ),
      );
      return undefined;
    }
  };
  const slintRows = toSlintRows(rows, layout, imageOf);
  return {
    cards: slintRows.cards,
    notes: rows.cards.map((card) =>
      card.notes.map((note) => ({ body: note.body, aux_text: note.aux_text, right_to_left: readsRightToLeft(note.body) })),
    ),
  };
}

// Resolves to the rows of the cards file, passing on card_previews' warnings about cards it could
// still show.
async function readCards() {
  const { rows, warnings } = await readRows(cardPreviews, cardsFile);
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
let shown;
try {
  firstRows = await readCards();
  shown = showable(firstRows, layout);
} catch (error) {
  fail(error.message);
}

// The host's state: the last cards read, and the selected card's index.
let cards = shown.cards;
let notes = shown.notes;
let selected = selectedIn(firstRows);
let detailsOpen = false;
let refreshing = false;
let refreshAgain = false;

// A card shows as selected or not; the pointer alone gives the hovered look.
function rowAt(index) {
  return { ...cards[index], selection: index === selected ? "selected" : "none" };
}

let model;
function showCards() {
  model = new slint.ArrayModel(cards.map((_, index) => rowAt(index)));
  dashboard.cards = model;
}

// Shows the selected card's details, as the last cards read have them; closes the details when no
// card is selected any more.
function showDetails() {
  if (selected === NO_SELECTION) {
    closeDetails();
    return;
  }
  const { title, title_right_to_left, image } = cards[selected];
  dashboard.details = { title, title_right_to_left, image, notes: notes[selected] };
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
  const previous = selected;
  selected = index;
  if (previous !== NO_SELECTION && previous < model.rowCount()) model.setRowData(previous, rowAt(previous));
  if (index === NO_SELECTION) {
    logEvent("selection-cleared");
    return;
  }
  model.setRowData(index, rowAt(index));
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
    showCards();
    if (detailsOpen) showDetails();
    dashboard.refresh_state = "idle";
    logEvent("refreshed", cards.length);
  } catch (error) {
    const reason = oneLine(error.message.replaceAll(cardsFile, cardsName));
    dashboard.refresh_problem = reason;
    dashboard.refresh_state = "error";
    console.error(`dashboard: ${reason}; the cards read before stay on screen`);
    logEvent("refresh-failed", reason);
  }
  refreshing = false;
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
    const moved = movedSelection(selected, columns, rows, cards.length);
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
  // DASHBOARD_THEME: light or dark; empty, the style's colour scheme.
  applyTheme(dashboard, process.env.DASHBOARD_THEME);
  dashboard.right_to_left = catalogue?.rightToLeft ?? false;
  dashboard.font_family = cjkFontFor(languages) ?? dashboard.font_family;
  connect();
  showCards();
  dashboard.show();
  // The layout asks for more than a small screen at a large scale factor holds.
  fitToScreen(dashboard.window, process.env);
} catch (error) {
  // winit's message ends with the reason, after the place in its source.
  const reason = oneLine(error.message).split(": ").at(-1);
  fail(`cannot open a window (${reason}); run it on a desktop, or on a virtual screen: 'xvfb-run scripts/dashboard'`);
}
if (selected !== NO_SELECTION) dashboard.scroll_to_card(selected);
logEvent("shown", cards.length);

if (watchMode === "watch") {
  let settling = null;
  // The folder is watched, not the file: an editor that saves by replacing the file would end a
  // watch on the file itself.
  const watcher = watch(path.dirname(cardsFile), (_event, name) => {
    if (name !== path.basename(cardsFile)) return;
    clearTimeout(settling);
    settling = setTimeout(refresh, WATCH_SETTLE_MS);
  });
  watcher.on("error", (error) => {
    console.error(`dashboard: --watch stopped: ${oneLine(error.message)}; F5 still refreshes`);
  });
}

await slint.runEventLoop();
process.exit(0);
