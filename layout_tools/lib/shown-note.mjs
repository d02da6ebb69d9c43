// What the details show of a note: the whole of a note of ordinary length, and of a note too long
// to lay out at once its first part, with how many of its lines are left out.

// The most of a note the details lay out: a note is one text element, measured whole, so a
// note of half a million lines froze the window for half a minute. Each bound keeps the layout
// of the part shown within a fraction of a second: the lines of a long note, the characters of a
// long line.
export const SHOWN_LINES = 1000;
export const SHOWN_CHARACTERS = 64 * 1024;

// Returns { body, hiddenLines }: `body` as the details show it, and how many of its lines they
// leave out, wholly or in part (0 when it is shown whole). A cut body ends at the end of a line
// when one ends within the bounds, and otherwise after a whole character, never between the two
// halves of a surrogate pair.
export function shownNote(body) {
  let end = 0;
  for (let line = 0; line < SHOWN_LINES; line += 1) {
    const next = body.indexOf("\n", end);
    if (next === -1) {
      end = body.length;
      break;
    }
    end = next + 1;
  }
  if (end > SHOWN_CHARACTERS) {
    const lastBreak = body.lastIndexOf("\n", SHOWN_CHARACTERS - 1);
    end = lastBreak >= 0 ? lastBreak + 1 : SHOWN_CHARACTERS;
    const code = body.charCodeAt(end - 1);
    if (code >= 0xd800 && code <= 0xdbff) end -= 1;
  }
  if (end >= body.length) return { body, hiddenLines: 0 };
  const shown = body.slice(0, end);
  return { body: shown.replace(/\n$/, ""), hiddenLines: linesIn(body) - linesIn(shown.replace(/[^\n]+$/, "")) };
}

// Returns how many lines `text` holds: its line breaks, and one more for any text after the last.
function linesIn(text) {
  let breaks = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) breaks += 1;
  return breaks + (text === "" || text.endsWith("\n") ? 0 : 1);
}
