// Adds a character to the character map of an OpenType font, as a copy of the font's bytes.
//
// Only what that takes is read: the table directory, `cmap` (its format 12 subtables, which
// map all of Unicode), `hhea` and `hmtx` (a glyph's advance). Every other table is copied byte
// for byte; the copy's table checksums and `head`'s checksum adjustment are made anew.

const TABLE_RECORD_BYTES = 16;
const DIRECTORY_HEADER_BYTES = 12;
const CMAP_RECORD_BYTES = 8;
const GROUP_BYTES = 12;
const FORMAT_12_HEADER_BYTES = 16;
const CHECKSUM_MAGIC = 0xb1b0afba;
const HEAD_ADJUSTMENT_OFFSET = 8;

// Returns the { offset, length } of each table of the font in `font`, by tag.
function tablesOf(font) {
  const count = font.readUInt16BE(4);
  const tables = new Map();
  for (let i = 0; i < count; i += 1) {
    const at = DIRECTORY_HEADER_BYTES + i * TABLE_RECORD_BYTES;
    const tag = font.toString("latin1", at, at + 4);
    const offset = font.readUInt32BE(at + 8);
    const length = font.readUInt32BE(at + 12);
    if (offset + length > font.length) throw new Error(`its ${tag} table ends past the file`);
    tables.set(tag, { offset, length });
  }
  return tables;
}

function tableBytes(font, tables, tag) {
  const table = tables.get(tag);
  if (!table) throw new Error(`it has no ${tag} table`);
  return font.subarray(table.offset, table.offset + table.length);
}

// Returns the groups [first, last, firstGlyph] of the format 12 subtable at `at` of `cmap`.
function groupsAt(cmap, at) {
  const count = cmap.readUInt32BE(at + 12);
  if (at + FORMAT_12_HEADER_BYTES + count * GROUP_BYTES > cmap.length) {
    throw new Error("a format 12 subtable of its cmap ends past the table");
  }
  const groups = [];
  for (let i = 0; i < count; i += 1) {
    const group = at + FORMAT_12_HEADER_BYTES + i * GROUP_BYTES;
    groups.push([cmap.readUInt32BE(group), cmap.readUInt32BE(group + 4), cmap.readUInt32BE(group + 8)]);
  }
  return groups;
}

// Returns the length in bytes of the cmap subtable at `at`, which its format says where to find.
function subtableLength(cmap, at) {
  const format = cmap.readUInt16BE(at);
  if (format === 14) return cmap.readUInt32BE(at + 2);
  return format >= 8 ? cmap.readUInt32BE(at + 4) : cmap.readUInt16BE(at + 2);
}

// Returns the glyph that `groups` map `codePoint` to, or undefined.
function glyphIn(groups, codePoint) {
  const group = groups.find(([first, last]) => first <= codePoint && codePoint <= last);
  return group ? group[2] + (codePoint - group[0]) : undefined;
}

function format12Bytes(groups, language) {
  const bytes = Buffer.alloc(FORMAT_12_HEADER_BYTES + groups.length * GROUP_BYTES);
  bytes.writeUInt16BE(12, 0);
  bytes.writeUInt32BE(bytes.length, 4);
  bytes.writeUInt32BE(language, 8);
  bytes.writeUInt32BE(groups.length, 12);
  groups.forEach(([first, last, glyph], i) => {
    const at = FORMAT_12_HEADER_BYTES + i * GROUP_BYTES;
    bytes.writeUInt32BE(first, at);
    bytes.writeUInt32BE(last, at + 4);
    bytes.writeUInt32BE(glyph, at + 8);
  });
  return bytes;
}

// Returns the sum of `bytes` as big-endian 32-bit words, the last one padded with zeros.
function checksum(bytes) {
  let sum = 0;
  for (let at = 0; at < bytes.length; at += 4) {
    let word = 0;
    for (let i = 0; i < 4; i += 1) word = word * 256 + (at + i < bytes.length ? bytes[at + i] : 0);
    sum = (sum + word) >>> 0;
  }
  return sum;
}

// Returns the advance width of glyph `glyph`, from `hhea` and `hmtx`.
function advanceOf(font, tables, glyph) {
  const hhea = tableBytes(font, tables, "hhea");
  const hmtx = tableBytes(font, tables, "hmtx");
  const metrics = hhea.readUInt16BE(34);
  if (metrics === 0 || metrics * 4 > hmtx.length) throw new Error("its hmtx table is shorter than hhea says");
  return hmtx.readUInt16BE(Math.min(glyph, metrics - 1) * 4);
}

// Returns the font's cmap table with `codePoint` added to each format 12 subtable, mapped to the
// glyph that `glyphOf` maps; the other subtables are kept as they are.
function cmapWith(font, tables, codePoint, glyphOf) {
  const cmap = tableBytes(font, tables, "cmap");
  const records = [];
  for (let i = 0; i < cmap.readUInt16BE(2); i += 1) {
    const at = 4 + i * CMAP_RECORD_BYTES;
    records.push({
      platform: cmap.readUInt16BE(at),
      encoding: cmap.readUInt16BE(at + 2),
      offset: cmap.readUInt32BE(at + 4),
    });
  }
  // Each subtable once, by its old offset (records may share one), in the order of those offsets.
  const offsets = [...new Set(records.map((record) => record.offset))].sort((a, b) => a - b);
  const subtables = offsets.map((offset) => {
    if (cmap.readUInt16BE(offset) !== 12) return cmap.subarray(offset, offset + subtableLength(cmap, offset));
    const groups = groupsAt(cmap, offset);
    const glyph = glyphIn(groups, glyphOf);
    const name = `U+${glyphOf.toString(16).toUpperCase()}`;
    if (glyph === undefined) throw new Error(`it does not map ${name}`);
    if (advanceOf(font, tables, glyph) !== 0) throw new Error(`its glyph of ${name} has an advance`);
    if (glyphIn(groups, codePoint) === undefined) groups.push([codePoint, codePoint, glyph]);
    groups.sort((a, b) => a[0] - b[0]);
    return format12Bytes(groups, cmap.readUInt32BE(offset + 8));
  });
  if (!subtables.some((bytes) => bytes.readUInt16BE(0) === 12)) {
    throw new Error("it has no format 12 character map");
  }

  const header = Buffer.alloc(4 + records.length * CMAP_RECORD_BYTES);
  header.writeUInt16BE(records.length, 2);
  const newOffsets = new Map();
  let next = header.length;
  offsets.forEach((offset, i) => {
    newOffsets.set(offset, next);
    next += subtables[i].length;
  });
  records.forEach(({ platform, encoding, offset }, i) => {
    header.writeUInt16BE(platform, 4 + i * CMAP_RECORD_BYTES);
    header.writeUInt16BE(encoding, 6 + i * CMAP_RECORD_BYTES);
    header.writeUInt32BE(newOffsets.get(offset), 8 + i * CMAP_RECORD_BYTES);
  });
  return Buffer.concat([header, ...subtables]);
}

// Returns the font's bytes with table `tag` replaced by `replacement`: the same directory header
// and tables in the same order, each at a 4-byte boundary, with their checksums and head's
// checksum adjustment made anew.
function fontWithTable(font, tables, tag, replacement) {
  const tags = [...tables.keys()];
  const contents = tags.map((name) => (name === tag ? replacement : tableBytes(font, tables, name)));
  const directoryBytes = DIRECTORY_HEADER_BYTES + tags.length * TABLE_RECORD_BYTES;
  const padded = (length) => (length + 3) & ~3;
  const copy = Buffer.alloc(contents.reduce((total, bytes) => total + padded(bytes.length), directoryBytes));
  font.copy(copy, 0, 0, DIRECTORY_HEADER_BYTES);
  let offset = directoryBytes;
  let headOffset;
  tags.forEach((name, i) => {
    const bytes = contents[i];
    bytes.copy(copy, offset);
    if (name === "head") {
      headOffset = offset;
      copy.writeUInt32BE(0, offset + HEAD_ADJUSTMENT_OFFSET);
    }
    const record = DIRECTORY_HEADER_BYTES + i * TABLE_RECORD_BYTES;
    copy.write(name, record, "latin1");
    copy.writeUInt32BE(checksum(copy.subarray(offset, offset + bytes.length)), record + 4);
    copy.writeUInt32BE(offset, record + 8);
    copy.writeUInt32BE(bytes.length, record + 12);
    offset += padded(bytes.length);
  });
  if (headOffset !== undefined) {
    copy.writeUInt32BE((CHECKSUM_MAGIC - checksum(copy)) >>> 0, headOffset + HEAD_ADJUSTMENT_OFFSET);
  }
  return copy;
}

// Returns a copy of the font in `font` (a Buffer holding one OpenType font, not a collection)
// whose format 12 character maps map `codePoint` to the glyph that `glyphOf` maps, a glyph
// without advance. Throws an Error saying what is wrong when the font has no format 12 map, does
// not map `glyphOf`, or that glyph has an advance.
export function withCharacterOf(font, codePoint, glyphOf) {
  if (font.length < DIRECTORY_HEADER_BYTES || font.toString("latin1", 0, 4) === "ttcf") {
    throw new Error("it is not a single OpenType font");
  }
  const tables = tablesOf(font);
  return fontWithTable(font, tables, "cmap", cmapWith(font, tables, codePoint, glyphOf));
}
