// The cards of a folder of notes as card_previews --stream writes them: kept in the order of their
// keys as they stream in and change, each held as the few fields a card shows (its note's text
// stays on disk until its details are asked for), and filtered by what the user types.

// Returns what identifies the note of `row` (a card or a removal of card_previews --stream): its
// path's hex digits when the path is not UTF-8, else its path. The two never meet: a hex
// spelling holds no ".".
export function noteId(row) {
  return row.file ?? row.path;
}

// Returns `text` as the filter compares it: lower case, in its composed form, so that "É" typed
// finds "é" however the note spells it.
export function foldedForFilter(text) {
  return text.normalize("NFC").toLowerCase();
}

// Returns whether `card` ({ title, preview }) shows `folded` (a filter as foldedForFilter gives
// it): whether its title or its preview holds it. Every card shows the empty filter.
export function cardMatches(card, folded) {
  return (
    folded === "" || foldedForFilter(card.title).includes(folded) || foldedForFilter(card.preview).includes(folded)
  );
}

// The index of the first card of `cards` (ordered by key) whose key is not less than `key`, or,
// when `after`, greater than it.
function firstAtOrAfter(cards, key, after = false) {
  let low = 0;
  let high = cards.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (cards[middle].key < key || (after && cards[middle].key === key)) low = middle + 1;
    else high = middle;
  }
  return low;
}

// One string for each state, shared by every card, rather than one per card from each line.
const SHARED = new Map();
const shared = (text) => {
  if (!SHARED.has(text)) SHARED.set(text, text);
  return SHARED.get(text);
};

export class FolderCards {
  #cards = []; // Every card, in the order of their keys.
  #byId = new Map();
  #filter = "";
  #shown = null; // The cards the filter shows, made again when asked for after a change.
  #shownFilter = "";

  // Shows each row of `rows` (cards of card_previews --stream), in the place its key gives it,
  // instead of the card of the same note, if any.
  put(rows) {
    for (const row of rows) {
      const id = noteId(row);
      this.#take(id);
      const card = {
        id,
        key: row.key,
        path: row.path,
        file: row.file,
        title: row.title,
        preview: row.preview,
        image: row.image,
        state: shared(row.state),
        state_without_image: shared(row.state_without_image),
      };
      const cards = this.#cards;
      // The stream writes the cards in order, so each most often goes last.
      if (cards.length === 0 || cards[cards.length - 1].key <= card.key) cards.push(card);
      else cards.splice(firstAtOrAfter(cards, card.key, true), 0, card);
      this.#byId.set(id, card);
    }
    this.#shown = null;
  }

  // Takes away the cards of the notes `gone` (removals of card_previews --stream).
  remove(gone) {
    for (const row of gone) this.#take(noteId(row));
    this.#shown = null;
  }

  #take(id) {
    const old = this.#byId.get(id);
    if (old === undefined) return;
    const cards = this.#cards;
    for (let index = firstAtOrAfter(cards, old.key); index < cards.length; index += 1) {
      if (cards[index] === old) {
        cards.splice(index, 1);
        break;
      }
    }
    this.#byId.delete(id);
  }

  // Shows only the cards whose title or preview holds `text`, in any case; "" shows all.
  setFilter(text) {
    this.#filter = foldedForFilter(text);
  }

  // The cards shown, in order.
  #shownCards() {
    if (this.#filter === "") return this.#cards;
    if (this.#shown === null || this.#shownFilter !== this.#filter) {
      // A filter that only grew keeps to the cards the shorter one showed.
      const from = this.#shown !== null && this.#filter.startsWith(this.#shownFilter) ? this.#shown : this.#cards;
      this.#shown = from.filter((card) => cardMatches(card, this.#filter));
      this.#shownFilter = this.#filter;
    }
    return this.#shown;
  }

  // How many cards there are, and how many the filter shows.
  get total() {
    return this.#cards.length;
  }
  get count() {
    return this.#shownCards().length;
  }

  // The card shown at `index`, or undefined.
  at(index) {
    return this.#shownCards()[index];
  }

  // Where the card of the note `id` is shown, or -1.
  indexOf(id) {
    const card = this.#byId.get(id);
    return card === undefined ? -1 : this.#shownCards().indexOf(card);
  }
}
