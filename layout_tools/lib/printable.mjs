// Text from files and command lines, as it may be shown on one line of a terminal.

// Returns `text` with every control character (C0, DEL, C1) written as \xNN and every lone
// surrogate as \u{NNNN}, so that a message stays one line and cannot drive the terminal.
export function printable(text) {
  // eslint-disable-next-line no-control-regex -- the control characters are what it looks for.
  return String(text).replace(/[\u0000-\u001f\u007f-\u009f]|\p{Cs}/gu, (c) => {
    const code = c.codePointAt(0);
    return code <= 0xff ? `\\x${code.toString(16).toUpperCase().padStart(2, "0")}` : `\\u{${code.toString(16)}}`;
  });
}
