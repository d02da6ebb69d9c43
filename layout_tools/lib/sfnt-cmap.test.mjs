// A character added to a font's character map: read back by fontconfig (FreeType), with every
// other character kept and the file's checksum right; and fonts it cannot change refused.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { parseCharset } from "./font-coverage.mjs";
import { withCharacterOf } from "./sfnt-cmap.mjs";
import { scratchDir } from "../tests/helpers.mjs";

const EMOJI_FONT = execFileSync("fc-match", ["--format=%{file}", "Noto Color Emoji"], { encoding: "utf8" });
const SELECTOR = 0xfe0f;
const JOINER = 0x200d;

// The code points fontconfig reads from the font file at `file`, one by one.
function codePointsOf(file) {
  const charset = execFileSync("fc-query", ["--format=%{charset}", file], { encoding: "utf8" });
  return parseCharset(charset).flatMap(([first, last]) =>
    Array.from({ length: last - first + 1 }, (_, i) => first + i),
  );
}

// The sum of the file's big-endian 32-bit words, as OpenType checks it.
function fileChecksum(bytes) {
  let sum = 0;
  for (let at = 0; at < bytes.length; at += 4) sum = (sum + bytes.readUInt32BE(at)) >>> 0;
  return sum;
}

test("the emoji font's copy maps U+FE0F as well as every character the font maps", (t) => {
  const original = readFileSync(EMOJI_FONT);
  const copy = withCharacterOf(original, SELECTOR, JOINER);
  const file = path.join(scratchDir(t), "copy.ttf");
  writeFileSync(file, copy);
  const before = codePointsOf(EMOJI_FONT);
  assert.equal(before.includes(SELECTOR), false, "the font maps U+FE0F already: the test tells nothing");
  assert.deepEqual(
    codePointsOf(file),
    [...before, SELECTOR].sort((a, b) => a - b),
  );
  assert.equal(fileChecksum(copy), 0xb1b0afba, "the head table's checksum adjustment is wrong");
  // Adding it again changes nothing.
  assert.deepEqual(withCharacterOf(copy, SELECTOR, JOINER), copy);
});

test("a font the map cannot be changed in is refused with its reason", () => {
  const original = readFileSync(EMOJI_FONT);
  // [name, font, code point to copy the glyph of, reason]
  const cases = [
    ["a font collection", Buffer.from("ttcf\0\x01\0\0\0\0\0\0"), JOINER, /not a single OpenType font/],
    ["a file shorter than its header", Buffer.from("\0\x01\0\0"), JOINER, /not a single OpenType font/],
    ["a font cut short", original.subarray(0, 4096), JOINER, /table ends past the file/],
    ["a glyph the font does not map", original, 0x41, /does not map U\+41/],
    ["a glyph with an advance", original, 0x20, /glyph of U\+20 has an advance/],
  ];
  for (const [name, font, glyphOf, reason] of cases) {
    assert.throws(() => withCharacterOf(font, SELECTOR, glyphOf), reason, name);
  }
});
