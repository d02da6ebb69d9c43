// A character added to a font's character map: read back by fontconfig (FreeType), with every
// other character kept and the file's checksum right; damaged fonts refused with the reason, and
// a fuzz loop over cut and damaged fonts in which every font either is refused that way or comes
// out as a font that fontconfig reads.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { parseCharset } from "./font-coverage.mjs";
import { FontError, withCharacterOf } from "./sfnt-cmap.mjs";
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

// Returns a Buffer of `size` zero bytes with `fields` written: [offset, bits, value] each.
function bytesWith(size, fields) {
  const bytes = Buffer.alloc(size);
  for (const [at, bits, value] of fields) {
    if (bits === 16) bytes.writeUInt16BE(value, at);
    else bytes.writeUInt32BE(value, at);
  }
  return bytes;
}

// Returns a format 12 cmap subtable of the groups [first, last, glyph].
function format12(groups) {
  const fields = [
    [0, 16, 12],
    [4, 32, 16 + 12 * groups.length],
    [12, 32, groups.length],
  ];
  groups.forEach(([first, last, glyph], i) =>
    fields.push([16 + 12 * i, 32, first], [20 + 12 * i, 32, last], [24 + 12 * i, 32, glyph]),
  );
  return bytesWith(16 + 12 * groups.length, fields);
}

// A format 4 subtable mapping U+0041 to glyph 2, and a format 14 subtable with no sequences.
const FORMAT_4 = bytesWith(32, [
  [0, 16, 4],
  [2, 16, 32],
  [6, 16, 4],
  [14, 16, 0x41],
  [16, 16, 0xffff],
  [20, 16, 0x41],
  [22, 16, 0xffff],
  [24, 16, (2 - 0x41) & 0xffff],
  [26, 16, 1],
]);
const FORMAT_14 = bytesWith(10, [
  [0, 16, 14],
  [2, 32, 10],
]);

// Returns a cmap table of the subtables [platform, encoding, bytes], each record pointing at its
// subtable unless `offsets` gives the offset of record i.
function cmapOf(subtables, offsets = []) {
  const header = 4 + 8 * subtables.length;
  let next = header;
  const fields = [[2, 16, subtables.length]];
  subtables.forEach(([platform, encoding, bytes], i) => {
    fields.push([4 + 8 * i, 16, platform], [6 + 8 * i, 16, encoding], [8 + 8 * i, 32, offsets[i] ?? next]);
    next += bytes.length;
  });
  return Buffer.concat([bytesWith(header, fields), ...subtables.map(([, , bytes]) => bytes)]);
}

// Returns a font of the tables { tag: bytes }, in the order given, each at a 4-byte boundary.
function fontOf(tables) {
  const tags = Object.keys(tables);
  const padded = (length) => (length + 3) & ~3;
  let offset = 12 + 16 * tags.length;
  const fields = [
    [0, 32, 0x00010000],
    [4, 16, tags.length],
  ];
  const placed = tags.map((tag, i) => {
    fields.push([20 + 16 * i, 32, offset], [24 + 16 * i, 32, tables[tag].length]);
    const at = offset;
    offset += padded(tables[tag].length);
    return at;
  });
  const font = bytesWith(offset, fields);
  tags.forEach((tag, i) => {
    font.write(tag, 12 + 16 * i, "latin1");
    tables[tag].copy(font, placed[i]);
  });
  return font;
}

// Three glyphs: .notdef, the joiner's (no advance) and A's; empty outlines.
const GLYPHS = 3;
const TINY_TABLES = {
  cmap: cmapOf([
    [0, 5, FORMAT_14],
    [3, 1, FORMAT_4],
    [
      3,
      10,
      format12([
        [0x41, 0x41, 2],
        [JOINER, JOINER, 1],
      ]),
    ],
  ]),
  glyf: Buffer.alloc(0),
  head: bytesWith(54, [
    [0, 32, 0x00010000],
    [12, 32, 0x5f0f3cf5],
    [18, 16, 1000],
  ]),
  hhea: bytesWith(36, [
    [0, 32, 0x00010000],
    [4, 16, 800],
    [34, 16, GLYPHS],
  ]),
  hmtx: bytesWith(4 * GLYPHS, [
    [0, 16, 500],
    [8, 16, 600],
  ]),
  loca: Buffer.alloc(2 * (GLYPHS + 1)),
  maxp: bytesWith(32, [
    [0, 32, 0x00010000],
    [4, 16, GLYPHS],
  ]),
  post: bytesWith(32, [[0, 32, 0x00030000]]),
};
const TINY_FONT = fontOf(TINY_TABLES);

// The first tables of the colour emoji font, those before its bitmaps, as a font of their own:
// the real font's directory and character map at a size the fuzz loop can copy many times.
function emojiFontCut() {
  const font = readFileSync(EMOJI_FONT);
  const tables = {};
  for (let i = 0; i < font.readUInt16BE(4); i += 1) {
    const at = 12 + 16 * i;
    const offset = font.readUInt32BE(at + 8);
    const length = font.readUInt32BE(at + 12);
    if (offset + length <= 16 * 1024)
      tables[font.toString("latin1", at, at + 4)] = font.subarray(offset, offset + length);
  }
  assert.ok(tables.cmap && tables.hmtx && tables.head, "the emoji font's small tables have moved past 16 KiB");
  return fontOf(tables);
}

// Returns the files of `files` that fontconfig reads a face from, all asked in one run.
function filesFontconfigReads(files) {
  const run = spawnSync("fc-query", ["--format=%{file}\n", ...files], { encoding: "utf8" });
  return new Set(run.stdout.split("\n").filter(Boolean));
}

test("the copy maps U+FE0F as well as every character the font maps, and fontconfig reads it", async (t) => {
  const dir = scratchDir(t);
  // [name, font file]
  const fonts = [
    ["the colour emoji font", EMOJI_FONT],
    ["a small font with format 4, 12 and 14 subtables", path.join(dir, "tiny.ttf")],
  ];
  writeFileSync(fonts[1][1], TINY_FONT);
  for (const [name, file] of fonts) {
    await t.test(name, () => {
      const original = readFileSync(file);
      const copy = withCharacterOf(original, SELECTOR, JOINER);
      const copyFile = path.join(dir, `copy-${path.basename(file)}`);
      writeFileSync(copyFile, copy);
      const before = codePointsOf(file);
      assert.equal(before.includes(SELECTOR), false, "the font maps U+FE0F already: the test tells nothing");
      assert.deepEqual(
        codePointsOf(copyFile),
        [...before, SELECTOR].sort((a, b) => a - b),
      );
      assert.equal(fileChecksum(copy), 0xb1b0afba, "the head table's checksum adjustment is wrong");
      // Adding it again changes nothing.
      assert.deepEqual(withCharacterOf(copy, SELECTOR, JOINER), copy);
    });
  }
});

// Returns TINY_FONT with the 32-bit (or 16-bit, `bits`) field at `at` set to `value`.
function tinyWith(at, value, bits = 32) {
  const font = Buffer.from(TINY_FONT);
  if (bits === 16) font.writeUInt16BE(value, at);
  else font.writeUInt32BE(value, at);
  return font;
}

// The offset in TINY_FONT of the directory record of table `tag`, and of the table itself.
const recordOf = (tag) => 12 + 16 * Object.keys(TINY_TABLES).indexOf(tag);
const tableOf = (tag) => TINY_FONT.readUInt32BE(recordOf(tag) + 8);

test("a font the map cannot be changed in is refused with its reason", () => {
  const original = readFileSync(EMOJI_FONT);
  const cmap = tableOf("cmap");
  // The records of TINY_TABLES.cmap: format 14, format 4, format 12.
  const format14 = cmap + TINY_FONT.readUInt32BE(cmap + 8);
  const format12At = cmap + TINY_FONT.readUInt32BE(cmap + 24);
  const duplicateTag = Buffer.from(TINY_FONT);
  TINY_FONT.copy(duplicateTag, recordOf("glyf"), recordOf("cmap"), recordOf("cmap") + 4);
  const shortHead = fontOf({ ...TINY_TABLES, head: Buffer.alloc(4) });
  const unordered = fontOf({
    ...TINY_TABLES,
    cmap: cmapOf([
      [
        3,
        10,
        format12([
          [JOINER, JOINER, 1],
          [0x41, 0x41, 2],
        ]),
      ],
    ]),
  });
  // [name, font, code point to copy the glyph of, reason]
  const cases = [
    ["a font collection", Buffer.from("ttcf\0\x01\0\0\0\0\0\0"), JOINER, /^it is a font collection/],
    ["a file shorter than its header", Buffer.from("\0\x01\0\0"), JOINER, /^it is shorter than a font's header$/],
    ["a WOFF file", Buffer.from("wOFF\0\x01\0\0\0\0\0\0"), JOINER, /^it is not an OpenType font$/],
    ["a directory longer than the file", tinyWith(4, 0xffff, 16), JOINER, /table directory ends past the file/],
    ["a font cut short", original.subarray(0, 4096), JOINER, /table ends past the file/],
    ["a table inside the directory", tinyWith(recordOf("post") + 8, 12), JOINER, /"post" table starts inside/],
    ["a duplicate table tag", duplicateTag, JOINER, /^it has two "cmap" tables$/],
    ["a head of 4 bytes", shortHead, JOINER, /^its head table has 4 bytes, fewer than the 54/],
    ["a subtable at offset 1", tinyWith(cmap + 8, 1), JOINER, /starts at byte 1, inside the table's encoding records/],
    [
      "a format 14 subtable past its table",
      tinyWith(format14 + 2, 0x10000),
      JOINER,
      /format 14 subtable of its cmap runs past/,
    ],
    ["an unknown subtable format", tinyWith(format14, 7, 16), JOINER, /unknown format 7/],
    ["format 12 groups past its length", tinyWith(format12At + 12, 1000), JOINER, /says it has 1000 groups/],
    ["format 12 groups out of order", unordered, JOINER, /groups of a format 12 subtable of its cmap are out of order/],
    [
      "too many encoding records",
      tinyWith(cmap + 2, 100, 16),
      JOINER,
      /encoding records of its cmap end past the table/,
    ],
    ["hmtx shorter than hhea says", tinyWith(tableOf("hhea") + 34, 50, 16), JOINER, /hmtx table is shorter/],
    ["a glyph the font does not map", original, 0x41, /^it does not map U\+41$/],
    ["a glyph with an advance", TINY_FONT, 0x41, /^its glyph of U\+41 has an advance$/],
  ];
  for (const [name, font, glyphOf, reason] of cases) {
    assert.throws(
      () => withCharacterOf(font, SELECTOR, glyphOf),
      (error) => error instanceof FontError && reason.test(error.message),
      name,
    );
  }
});

// A small, seeded generator of random numbers (mulberry32), so that a failing case can be run
// again from its seed.
function randomFrom(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 2 ** 32) * below);
  };
}

// Field values that sit on the limits a reader must check.
const EDGE_VALUES = [0, 1, 2, 3, 4, 0x7fff, 0xffff, 0xfffffffe, 0xffffffff];

// Returns `font` damaged by one to three of: a byte changed, a 16- or 32-bit field set to a
// limit or to near the font's length, the font cut short, a directory record copied over another.
function damaged(font, random) {
  let bytes = Buffer.from(font);
  for (let step = 0, steps = 1 + random(3); step < steps; step += 1) {
    const kind = random(5);
    const at = random(bytes.length);
    if (kind === 0) bytes[at] = random(256);
    else if (kind === 1 && at + 2 <= bytes.length)
      bytes.writeUInt16BE(EDGE_VALUES[random(EDGE_VALUES.length)] & 0xffff, at & ~1);
    else if (kind === 2 && (at & ~3) + 4 <= bytes.length) {
      const values = [...EDGE_VALUES, bytes.length - 1, bytes.length, bytes.length + 1];
      bytes.writeUInt32BE(values[random(values.length)] >>> 0, at & ~3);
    } else if (kind === 3) bytes = bytes.subarray(0, at);
    else if (bytes.length >= 12) {
      const count = Math.min(bytes.readUInt16BE(4), Math.floor((bytes.length - 12) / 16));
      if (count >= 2) {
        const from = 12 + 16 * random(count);
        bytes.copy(bytes, 12 + 16 * random(count), from, from + 16);
      }
    }
  }
  return bytes;
}

// How many damaged fonts the loop tries: enough to reach every check many times, few enough to
// run in seconds.
const FUZZ_CASES = 4000;

test("cut and damaged fonts are refused with a reason or come out as fonts fontconfig reads", (t) => {
  const dir = scratchDir(t);
  const corpus = [TINY_FONT, emojiFontCut()];
  const inputs = [];
  // Every cut of the small font, then damaged copies of both.
  for (let length = 0; length < TINY_FONT.length; length += 1) inputs.push(TINY_FONT.subarray(0, length));
  const random = randomFrom(0x5eed);
  for (let i = 0; i < FUZZ_CASES; i += 1) inputs.push(damaged(corpus[i % corpus.length], random));

  const written = new Map();
  let refused = 0;
  inputs.forEach((input, i) => {
    let copy;
    try {
      copy = withCharacterOf(input, SELECTOR, JOINER);
    } catch (error) {
      assert.ok(error instanceof FontError, `case ${i}: ${error.stack}`);
      assert.match(error.message, /^(it|its|a|the) /, `case ${i}`);
      refused += 1;
      return;
    }
    assert.deepEqual(withCharacterOf(copy, SELECTOR, JOINER), copy, `case ${i}: the copy changes when copied again`);
    written.set(createHash("sha256").update(copy).digest("hex"), { input, copy });
  });
  assert.ok(
    refused > 0 && written.size > 0,
    `${refused} refused and ${written.size} written: the loop reaches one side only`,
  );

  // Each copy whose original fontconfig reads, fontconfig reads too.
  const pairs = [...written.entries()].map(([name, { input, copy }]) => {
    const files = { input: path.join(dir, `${name}-in.ttf`), copy: path.join(dir, `${name}-out.ttf`) };
    writeFileSync(files.input, input);
    writeFileSync(files.copy, copy);
    return files;
  });
  const read = filesFontconfigReads(pairs.flatMap(({ input, copy }) => [input, copy]));
  const unread = pairs.filter(({ input, copy }) => read.has(input) && !read.has(copy));
  assert.deepEqual(unread, [], "fontconfig reads these originals but not their copies");
  assert.ok(
    pairs.some(({ input }) => read.has(input)),
    "fontconfig reads none of the originals: the check tells nothing",
  );
});
