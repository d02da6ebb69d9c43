// Text from files and command lines, as it may be shown on one line of a terminal.

// The characters printable() escapes.
// eslint-disable-next-line no-control-regex -- the control characters are what it looks for.
const ESCAPED = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]|\p{Cs}/gu;

// Returns `text` with every control character (C0, DEL, C1) written as \xNN, and every
// bidirectional formatting control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// line or paragraph separator (U+2028, U+2029) and lone surrogate as \u{NNNN}, so that a message
// stays one line that reads as written and cannot drive the terminal.
export function printable(text) {
  return String(text).replace(ESCAPED, (c) => {
    const code = c.codePointAt(0);
    return code <= 0xff ? `\\x${code.toString(16).toUpperCase().padStart(2, "0")}` : `\\u{${code.toString(16)}}`;
  });
}
