// The cards that the dashboard's grid makes: those of the rows in view, which the host keeps up to
// date as the grid scrolls and as its cards change.

import * as slint from "slint-ui";

import { lineCutter } from "./line-cut.mjs";

// Returns whether two rows of the grid show the same.
function sameRow(a, b) {
  return Object.keys(a).every((key) => a[key] === b[key]);
}

// The rows of the layout's `cards-in-view`. Each card keeps its element for as long as it stays
// among the rows, and an element, once made, is kept: the element of a card that leaves shows a
// card that comes, and elements are made only while more cards are shown than ever before, and
// dropped only when fewer cards are left than there are elements. The accessibility bus names an
// element by where the toolkit keeps it, and an element made where a dropped one was takes the
// dropped one's name, which a reader has marked gone: the card it shows is then never spoken.
// Scrolls and jumps, which change every row, so never make an element. A card that stays and
// changes is changed in place, keeping the pointer's hover over it; one that does not change is
// left alone. The rows follow the cards' order only until the first scroll: each card stands at
// its place by its `index`.
export class CardsInViewModel extends slint.Model {
  #rows = [];

  rowCount() {
    return this.#rows.length;
  }

  rowData(offset) {
    return this.#rows[offset];
  }

  // Shows the cards at `indices` (ascending, each below `count`), `rowOf(index)` giving a card's
  // row, telling the layout only of what differs. An element whose card leaves shows a card that
  // comes, or keeps its card, unseen, while no card comes; only elements left over once every
  // card is shown are dropped.
  show(indices, count, rowOf) {
    const wanted = new Set(indices);
    const held = new Set(this.#rows.map((row) => row.index).filter((index) => index < count));
    const coming = indices.filter((index) => !held.has(index));
    const free = [];
    this.#rows.forEach((row, offset) => {
      if (!wanted.has(row.index)) free.push(offset);
    });
    // The elements of cards that are gone go first to the cards that come.
    free.sort((a, b) => Number(this.#rows[b].index >= count) - Number(this.#rows[a].index >= count));
    const spare = [];
    for (let index = 0; spare.length < free.length && index < count; index += 1)
      if (!wanted.has(index) && !held.has(index)) spare.push(index);
    const dropped = [];
    free.forEach((offset, taken) => {
      const stays = this.#rows[offset].index < count && taken >= coming.length;
      const index = taken < coming.length ? coming[taken] : stays ? this.#rows[offset].index : spare.shift();
      if (index === undefined) dropped.push(offset);
      else this.#update(offset, rowOf(index));
    });
    this.#rows.forEach((row, offset) => {
      if (wanted.has(row.index)) this.#update(offset, rowOf(row.index));
    });
    for (const index of coming.slice(free.length)) {
      this.#rows.push(rowOf(index));
      this.notifyRowAdded(this.#rows.length - 1, 1);
    }
    for (const offset of dropped.reverse()) {
      this.#rows.splice(offset, 1);
      this.notifyRowRemoved(offset, 1);
    }
  }

  // Changes the row at `offset` to `row`, if it differs.
  #update(offset, row) {
    if (sameRow(this.#rows[offset], row)) return;
    this.#rows[offset] = row;
    this.notifyRowDataChanged(offset);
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
    model.show(indices, count, shown);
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
