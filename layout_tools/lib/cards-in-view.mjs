// The cards that the dashboard's grid makes: those of the rows in view, which the host keeps up to
// date as the grid scrolls and as its cards change.

import * as slint from "slint-ui";

import { lineCutter } from "./line-cut.mjs";

// Returns whether two rows of the grid show the same.
function sameRow(a, b) {
  return Object.keys(a).every((key) => a[key] === b[key]);
}

// The rows of the layout's `cards-in-view`: the cards from `first` to `end` (exclusive) of the
// host's cards. A card that stays in view and changes is changed in place, so that the layout
// keeps its element and the pointer's hover over it; one that does not change is left alone.
class CardsInViewModel extends slint.Model {
  #rows = [];

  rowCount() {
    return this.#rows.length;
  }

  rowData(offset) {
    return this.#rows[offset];
  }

  // Shows `rows` instead of the rows shown so far, telling the layout only of what differs.
  show(rows) {
    const before = this.#rows;
    this.#rows = rows;
    const kept = Math.min(before.length, rows.length);
    for (let offset = 0; offset < kept; offset += 1) {
      if (!sameRow(before[offset], rows[offset])) this.notifyRowDataChanged(offset);
    }
    if (rows.length > before.length) this.notifyRowAdded(before.length, rows.length - before.length);
    if (rows.length < before.length) this.notifyRowRemoved(rows.length, before.length - rows.length);
  }
}

// Gives the grid of `dashboard` (an instance of the layout's Dashboard) its cards: `cardAt(index)`
// returns the row of card `index`, as many as `show(count)` was last told, with its whole title
// and preview; each line the card shows is that text cut to the card's width. Only the cards of
// the rows in view are asked for, again whenever those rows or the cards' width change. Returns
// { show(count), update() }: `show` says how many cards there are now, and `update` that some of
// them may show differently; each asks again for the cards in view and hands the grid those that
// changed. `startView()` is called each time before the cards in view are asked for. Call it once
// the dashboard's font is chosen.
export function connectCardsInView(dashboard, cardAt, startView = () => {}) {
  const model = new CardsInViewModel();
  const cut = lineCutter(dashboard.font_family);
  const theme = dashboard.DashboardTheme;
  const titleStyle = { size: theme.title_font_size, weight: theme.title_font_weight };
  const previewStyle = { size: theme.preview_font_size, weight: theme.preview_font_weight };
  const shown = (card) => ({
    ...card,
    title_line: cut(card.title, dashboard.card_line_width, titleStyle),
    preview_line: cut(card.preview, dashboard.card_line_width, previewStyle),
  });
  let count = 0;
  const update = () => {
    const columns = dashboard.columns;
    const first = Math.min(dashboard.first_row_in_view * columns, count);
    const end = Math.min(count, first + dashboard.rows_in_view * columns);
    dashboard.first_card_in_view = first;
    startView();
    model.show(Array.from({ length: end - first }, (_, offset) => shown(cardAt(first + offset))));
  };
  dashboard.cards_in_view_changed = update;
  dashboard.cards_in_view = model;
  return {
    show(cardCount) {
      count = cardCount;
      dashboard.card_count = cardCount;
      update();
    },
    update,
  };
}
