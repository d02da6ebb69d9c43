// What a message shows of a text: one line that reads as written, whatever the text holds.

import assert from "node:assert/strict";
import { test } from "node:test";

import { printable } from "./printable.mjs";

test("controls, reordering marks, separators and lone surrogates are escaped; the rest is kept", () => {
  // [name, text, shown]
  const cases = [
    ["plain and non-ASCII", "café 港 \u05e9 😀", "café 港 \u05e9 😀"],
    ["C0 controls, DEL and C1", "a\nb\tc\x1b[2J\x7f\u0085", "a\\x0Ab\\x09c\\x1B[2J\\x7F\\x85"],
    ["right-to-left override", "evil\u202etxt.exe", "evil\\u{202e}txt.exe"],
    ["embeddings and overrides", "\u202a\u202b\u202c\u202d", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"],
    ["isolates", "\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"],
    ["marks", "\u200e\u200f\u061c", "\\u{200e}\\u{200f}\\u{61c}"],
    ["line and paragraph separators", "a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"],
    ["lone surrogate", "a\ud800b", "a\\u{d800}b"],
    // The neighbours of each escaped range are ordinary characters.
    [
      "neighbours kept",
      "\u061b\u061d\u200d\u2010\u2027\u202f\u2065\u206a\u00a0",
      "\u061b\u061d\u200d\u2010\u2027\u202f\u2065\u206a\u00a0",
    ],
  ];
  for (const [name, text, shown] of cases) assert.equal(printable(text), shown, name);
});
