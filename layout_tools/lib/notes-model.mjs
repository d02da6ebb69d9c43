// The notes of a card, as the details of the live dashboard show them.

import * as slint from "slint-ui";

import { readsRightToLeft } from "./rows.mjs";
import { shownNote } from "./shown-note.mjs";

// One card's notes as the details show them (a long body cut as shownNote cuts it, with how many
// lines it leaves out), each saying whether its body reads from right to left; made a row at a
// time, as the window asks for them.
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
    if (!note) return note;
    const { body, hiddenLines } = shownNote(note.body);
    return { ...note, body, hidden_lines: hiddenLines, right_to_left: readsRightToLeft(body) };
  }
}
