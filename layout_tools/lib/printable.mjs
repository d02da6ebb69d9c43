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

// Returns `bytes` as text: ASCII as it is, but a backslash doubled and any other byte as "\xHH".
export function escapedBytes(bytes) {
  return [...bytes]
    .map((byte) =>
      byte === 0x5c
        ? "\\\\"
        : byte < 0x80
          ? String.fromCharCode(byte)
          : `\\x${byte.toString(16).toUpperCase().padStart(2, "0")}`,
    )
    .join("");
}

// Returns `text` on one line: each run of whitespace, line breaks included, as one space, and
// any other control character escaped.
export function oneLine(text) {
  return printable(text.replace(/\s+/g, " ").trim());
}
