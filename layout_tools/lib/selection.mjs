// Moving the one selected card through the dashboard's grid.

// The selection when no card is selected.
export const NO_SELECTION = -1;

// Returns the index of the card selected after moving `columnStep` columns (-1, 0 or 1) and
// `rowStep` rows (any number: a page moves several) from `selected`, among `count` cards laid out
// in reading order, `columns` to a row.
//
// Left and right step through the reading order, so they cross the end of a row into the next
// one; up and down keep the column, stop at the first and the last row, and down into a shorter
// last row lands on its last card. A move past the first or the last card keeps the selection
// where it is. With no card selected, any move selects the first card; with no cards, nothing is
// selected.
export function movedSelection(selected, columnStep, rowStep, count, columns) {
  if (count === 0) return NO_SELECTION;
  if (selected === NO_SELECTION || selected >= count) return 0;
  const lastRow = Math.floor((count - 1) / columns);
  const row = Math.min(Math.max(Math.floor(selected / columns) + rowStep, 0), lastRow);
  const moved = Math.min(row * columns + (selected % columns) + columnStep, count - 1);
  return moved < 0 ? selected : moved;
}
