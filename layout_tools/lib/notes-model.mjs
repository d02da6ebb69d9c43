// The notes of a card, as the details of the live dashboard show them.

import * as slint from "slint-ui";

import { readsRightToLeft } from "./rows.mjs";

// One card's notes as the details show them, each saying whether its body reads from right to
// left; made a row at a time, as the window asks for them.
export class NotesModel extends slint.Model {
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
