// The rows that card_previews writes, as the values the layout's properties take.

// Returns the layout's name of a view model variant: "MissingImage" -> "missing_image", the way
// the compiled layout's enumerations spell their variants.
export function variantKey(displayName) {
  return displayName.replace(/(?<=[a-z0-9])(?=[A-Z])/g, "_").toLowerCase();
}

// Returns the value that sets a property of `layoutEnum` (an enumeration of the compiled
// layout, named `enumName`) to the view model's variant `displayName`: the variant's name as the
// layout spells it, "missing-image". Throws when the layout has no such variant.
function variantOf(layoutEnum, enumName, displayName) {
  if (!Object.hasOwn(layoutEnum, variantKey(displayName))) {
    throw new Error(`the layout's ${enumName} has no variant for ${displayName}; add it to the layout`);
  }
  return variantKey(displayName).replaceAll("_", "-");
}

// The scripts written from right to left.
const RIGHT_TO_LEFT_LETTER =
  /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}]/u;

// Returns whether `text` reads from right to left: whether its first letter is of a script
// written that way. Text without letters reads from left to right.
export function readsRightToLeft(text) {
  const firstLetter = text.match(/\p{L}/u);
  return firstLetter !== null && RIGHT_TO_LEFT_LETTER.test(firstLetter[0]);
}

// Returns { refreshState, cards } for the Dashboard's refresh-state and cards properties, with
// the enumerations of `layout` (the compiled layout module). `loadImage(path, index)` gives the
// pixels of the image of card `index`, or undefined when it cannot be shown; a card without an
// image shows the placeholder, and the state card_previews gave it for having no image. The lines
// the card shows are its whole title and preview until the grid cuts them to its width (see
// cards-in-view.mjs).
export function toSlintRows(rows, layout, loadImage) {
  return {
    refreshState: variantOf(layout.RefreshState, "RefreshState", rows.refresh_state),
    cards: rows.cards.map((card, index) =>
      toSlintRow(card, layout, card.image === null ? undefined : loadImage(card.image, index)),
    ),
  };
}

// Returns the value of the Dashboard's refresh-state property for `rows`, with the enumerations of
// `layout`, as toSlintRows() does. Throws, as toSlintRows() would, when the layout does not know
// that state or a card's, with or without its image: rows made a card at a time, as the grid asks
// for them, are checked whole before the first is shown.
export function checkedRefreshState(rows, layout) {
  for (const card of rows.cards) {
    variantOf(layout.CardState, "CardState", card.state);
    variantOf(layout.CardState, "CardState", card.state_without_image);
    variantOf(layout.SelectionState, "SelectionState", card.selection ?? "None");
  }
  return variantOf(layout.RefreshState, "RefreshState", rows.refresh_state);
}

// Returns the row of the layout's grid for `card` (a row card_previews writes), with the pixels
// `image` of its image, or undefined when it shows none: a card whose image cannot be shown has
// the state card_previews gave it for having none. Throws when the layout does not know a state.
export function toSlintRow(card, layout, image) {
  const state = image === undefined && card.image !== null ? card.state_without_image : card.state;
  return {
    title: card.title,
    preview: card.preview,
    title_right_to_left: readsRightToLeft(card.title),
    preview_right_to_left: readsRightToLeft(card.preview),
    title_line: card.title,
    preview_line: card.preview,
    state: variantOf(layout.CardState, "CardState", state),
    selection: variantOf(layout.SelectionState, "SelectionState", card.selection ?? "None"),
    image,
  };
}
