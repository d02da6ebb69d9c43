// The cards that the dashboard's grid makes: those of the rows in view, which the host keeps up to
// date as the grid scrolls and as its cards change.

import * as slint from "slint-ui";

import { lineCutter } from "./line-cut.mjs";

// Returns whether two rows of the grid show the same.
function sameRow(a, b) {
  return Object.keys(a).every((key) => a[key] === b[key]);
}

// The rows of the layout's `cards-in-view`, in the order of their cards' `index`. Each card keeps
// its element for as long as it stays among the rows: a scroll takes out the rows of the cards
// that leave and puts in those of the cards that come, beside the rest, so that an element never
// shows another card than the one a reader or the pointer met it as. A card that stays and
// changes is changed in place, keeping the pointer's hover over it; one that does not change is
// left alone.
export class CardsInViewModel extends slint.Model {
  #rows = [];

  rowCount() {
    return this.#rows.length;
  }

  rowData(offset) {
    return this.#rows[offset];
  }

  // Shows `rows` (each with its card's `index`, ascending) instead of the rows shown so far,
  // telling the layout only of what differs.
  show(rows) {
    const before = this.#rows;
    this.#rows = rows;
    // Walks both lists at once; `offset` is where the layout's rows and the new ones meet.
    let offset = 0;
    let old = 0;
    while (old < before.length || offset < rows.length) {
      const oldIndex = old < before.length ? before[old].index : Infinity;
      const newIndex = offset < rows.length ? rows[offset].index : Infinity;
      if (oldIndex < newIndex) {
        let gone = 1;
        while (old + gone < before.length && before[old + gone].index < newIndex) gone += 1;
        this.notifyRowRemoved(offset, gone);
        old += gone;
      } else if (newIndex < oldIndex) {
        let come = 1;
        while (offset + come < rows.length && rows[offset + come].index < oldIndex) come += 1;
        this.notifyRowAdded(offset, come);
        offset += come;
      } else {
        if (!sameRow(before[old], rows[offset])) this.notifyRowDataChanged(offset);
        old += 1;
        offset += 1;
      }
    }
  }
}

// Gives the grid of `dashboard` (an instance of the layout's Dashboard) its cards: `cardAt(index)`
// returns the row of card `index`, as many as `show(count)` was last told, with its whole title
// and preview; each line the card shows is that text cut to the card's width. Only the cards of
// the rows in view are asked for, again whenever those rows or the cards' width change, and the
// card that has the focus (the window's `card-focused`), wherever it is: a reader keeps the
// focused element, and an element made anew for another card could take its place on the
// accessibility bus, heard as the focused one renamed. Returns { show(count), update() }: `show`
// says how many cards there are now, and `update` that some of them may show differently; each
// asks again for the cards in view and hands the grid those that changed. `startView()` is called
// each time before the cards in view are asked for. Call it once the dashboard's font is chosen.
export function connectCardsInView(dashboard, cardAt, startView = () => {}) {
  const model = new CardsInViewModel();
  const cut = lineCutter(dashboard.font_family);
  const theme = dashboard.DashboardTheme;
  const titleStyle = { size: theme.title_font_size, weight: theme.title_font_weight };
  const previewStyle = { size: theme.preview_font_size, weight: theme.preview_font_weight };
  const shown = (index) => {
    const card = cardAt(index);
    return {
      ...card,
      index,
      title_line: cut(card.title, dashboard.card_line_width, titleStyle),
      preview_line: cut(card.preview, dashboard.card_line_width, previewStyle),
    };
  };
  let count = 0;
  let focused = -1;
  const update = () => {
    const columns = dashboard.columns;
    const first = Math.min(dashboard.first_row_in_view * columns, count);
    const end = Math.min(count, first + dashboard.rows_in_view * columns);
    const indices = Array.from({ length: end - first }, (_, offset) => first + offset);
    if (focused >= 0 && focused < count && (focused < first || focused >= end)) {
      indices.splice(focused < first ? 0 : indices.length, 0, focused);
    }
    startView();
    model.show(indices.map(shown));
  };
  dashboard.cards_in_view_changed = update;
  dashboard.card_focused = (index) => {
    focused = index;
    update();
  };
  dashboard.cards_in_view = model;
  return {
    show(cardCount) {
      count = cardCount;
      if (focused >= count) {
        focused = -1;
        dashboard.card_dropped();
      }
      dashboard.card_count = cardCount;
      update();
    },
    update,
  };
}
