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

// Returns whether `codePoint` lies in one of the sorted `ranges`.
export function inRanges(ranges, codePoint) {
  let low = 0;
  let high = ranges.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (codePoint < ranges[middle][0]) high = middle - 1;
    else if (codePoint > ranges[middle][1]) low = middle + 1;
    else return true;
  }
  return false;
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

// Returns a function that tells whether the font fontconfig gives for `family` has a glyph for a
// code point. When fontconfig cannot be asked, it has none: every line is then cut as a line of
// mixed fonts is, which is slower but never wrong.
export function fontCoverage(family) {
  let ranges = [];
  try {
    ranges = parseCharset(askFontconfig("%{charset}", family));
  } catch {
    // No fc-match, or no answer: no coverage.
  }
  return (codePoint) => inRanges(ranges, codePoint);
}
