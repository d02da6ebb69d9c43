// The rows that card_previews writes, as the values the layout's properties take.

// Returns the layout's spelling of a view model variant name: "MissingImage" -> "missing-image".
export function variantOf(displayName) {
  return displayName.replace(/(?<=[a-z0-9])(?=[A-Z])/g, "-").toLowerCase();
}

// Returns { refreshState, cards } for the Dashboard's refresh-state and cards properties.
// `loadImage(path)` gives the pixels of a card's image; a card without one gets no image, which
// the layout shows as a placeholder.
export function toSlintRows(rows, loadImage) {
  return {
    refreshState: variantOf(rows.refresh_state),
    cards: rows.cards.map((card) => ({
      title: card.title,
      preview: card.preview,
      state: variantOf(card.state),
      selection: variantOf(card.selection),
      image: card.image === null ? undefined : loadImage(card.image),
    })),
  };
}
