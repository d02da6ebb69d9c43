// Which characters a font family draws itself, as fontconfig knows it.

import { execFileSync } from "node:child_process";

// Longest fontconfig may take to answer (a first run builds its cache).
const ANSWER_TIMEOUT_MS = 30_000;

// Returns the sorted [first, last] code point ranges of a fontconfig charset ("20-7e a0 ...").
export function parseCharset(charset) {
  return charset
    .split(/\s+/)
    .filter(Boolean)
    .map((range) => {
      const [first, last = first] = range.split("-").map((hex) => Number.parseInt(hex, 16));
      return [first, last];
    })
    .sort((a, b) => a[0] - b[0]);
}

// Returns what fontconfig says, in `format` (fc-match's --format), of the font it gives for
// `family`. Throws when fc-match cannot be run or does not answer in time.
export function askFontconfig(format, family) {
  return execFileSync("fc-match", [`--format=${format}`, family], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
    timeout: ANSWER_TIMEOUT_MS,
  });
}
