// Adds a character to the character map of an OpenType font, as a copy of the font's bytes.
//
// Only what that takes is read: the table directory, `head` (its checksum adjustment), `cmap`
// (its format 12 subtables, which map all of Unicode), `hhea` and `hmtx` (a glyph's advance).
// Every other table is copied byte for byte; the copy's table checksums and `head`'s checksum
// adjustment are made anew. Every field is read through a bounds check: a font that is cut or
// damaged is refused with a FontError that says what is wrong, never written out.

const TABLE_RECORD_BYTES = 16;
const DIRECTORY_HEADER_BYTES = 12;
const CMAP_HEADER_BYTES = 4;
const CMAP_RECORD_BYTES = 8;
const GROUP_BYTES = 12;
const FORMAT_12_HEADER_BYTES = 16;
const CHECKSUM_MAGIC = 0xb1b0afba;
const HEAD_ADJUSTMENT_OFFSET = 8;
// The head table of every version has these many bytes; hhea's field numberOfHMetrics ends at 36.
const HEAD_BYTES = 54;
const HHEA_BYTES = 36;
const LAST_CODE_POINT = 0x10ffff;
// sfntVersion of TrueType outlines, of CFF outlines, and Apple's TrueType tag.
const SFNT_VERSIONS = new Set(["\0\x01\0\0", "OTTO", "true"]);
// The cmap subtable formats OpenType defines, each with the fewest bytes a subtable of it has; a
// format 14 subtable holds variation sequences.
const CMAP_FORMAT_BYTES = new Map([
  [0, 262],
  [2, 518],
  [4, 16],
  [6, 10],
  [8, 8208],
  [10, 20],
  [12, 16],
  [13, 16],
  [14, 10],
]);

// A font that cannot be changed, with the reason as its message ("its cmap table ...").
export class FontError extends Error {}

// Returns the big-endian 16-bit field at `at` of `bytes`; throws a FontError naming `what` when
// the field does not lie within them.
function u16(bytes, at, what) {
  if (at + 2 > bytes.length) throw new FontError(`${what} ends past its table`);
  return bytes.readUInt16BE(at);
}

// Returns the big-endian 32-bit field at `at` of `bytes`, as u16 does.
function u32(bytes, at, what) {
  if (at + 4 > bytes.length) throw new FontError(`${what} ends past its table`);
  return bytes.readUInt32BE(at);
}

// Returns the { offset, length } of each table of the font in `font`, by tag, in the order of
// the directory. Each table lies within the file, after the directory, and each tag is there once.
function tablesOf(font) {
  const count = font.readUInt16BE(4);
  const directoryEnd = DIRECTORY_HEADER_BYTES + count * TABLE_RECORD_BYTES;
  if (directoryEnd > font.length) throw new FontError("its table directory ends past the file");
  const tables = new Map();
  for (let i = 0; i < count; i += 1) {
    const at = DIRECTORY_HEADER_BYTES + i * TABLE_RECORD_BYTES;
    const tag = font.toString("latin1", at, at + 4);
    const offset = font.readUInt32BE(at + 8);
    const length = font.readUInt32BE(at + 12);
    const shown = JSON.stringify(tag);
    if (tables.has(tag)) throw new FontError(`it has two ${shown} tables`);
    if (offset + length > font.length) throw new FontError(`its ${shown} table ends past the file`);
    if (offset < directoryEnd) throw new FontError(`its ${shown} table starts inside the table directory`);
    tables.set(tag, { offset, length });
  }
  return tables;
}

// Returns the bytes of table `tag`, which must be there and hold at least `least` bytes.
function tableBytes(font, tables, tag, least = 0) {
  const table = tables.get(tag);
  if (!table) throw new FontError(`it has no ${tag} table`);
  if (table.length < least) {
    throw new FontError(`its ${tag} table has ${table.length} bytes, fewer than the ${least} it must have`);
  }
  return font.subarray(table.offset, table.offset + table.length);
}

// Returns the groups [first, last, firstGlyph] of the format 12 subtable at `at` of `cmap`, whose
// length `length` has been checked to lie within the table: in order, not overlapping.
function groupsAt(cmap, at, length) {
  const count = u32(cmap, at + 12, "a format 12 subtable of its cmap");
  if (length !== FORMAT_12_HEADER_BYTES + count * GROUP_BYTES) {
    throw new FontError(`a format 12 subtable of its cmap says it has ${count} groups in ${length} bytes`);
  }
  const groups = [];
  for (let i = 0; i < count; i += 1) {
    const group = at + FORMAT_12_HEADER_BYTES + i * GROUP_BYTES;
    const first = cmap.readUInt32BE(group);
    const last = cmap.readUInt32BE(group + 4);
    const previousLast = groups.length > 0 ? groups[groups.length - 1][1] : -1;
    if (first > last || first <= previousLast || last > LAST_CODE_POINT) {
      throw new FontError("the groups of a format 12 subtable of its cmap are out of order or past U+10FFFF");
    }
    groups.push([first, last, cmap.readUInt32BE(group + 8)]);
  }
  return groups;
}

// Returns the format of the cmap subtable at `at` and its length in bytes, which its format says
// where to find; the subtable lies within `cmap`.
function subtableAt(cmap, at) {
  const what = "a cmap subtable";
  const format = u16(cmap, at, what);
  if (!CMAP_FORMAT_BYTES.has(format)) throw new FontError(`a subtable of its cmap has the unknown format ${format}`);
  let length;
  if (format === 14) length = u32(cmap, at + 2, what);
  else if (format >= 8) length = u32(cmap, at + 4, what);
  else length = u16(cmap, at + 2, what);
  if (at + length > cmap.length) throw new FontError(`a format ${format} subtable of its cmap runs past the table`);
  if (length < CMAP_FORMAT_BYTES.get(format)) {
    throw new FontError(`a format ${format} subtable of its cmap is shorter than its header`);
  }
  return { format, length };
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
  const hhea = tableBytes(font, tables, "hhea", HHEA_BYTES);
  const hmtx = tableBytes(font, tables, "hmtx");
  const metrics = hhea.readUInt16BE(34);
  if (metrics === 0 || metrics * 4 > hmtx.length) throw new FontError("its hmtx table is shorter than hhea says");
  return hmtx.readUInt16BE(Math.min(glyph, metrics - 1) * 4);
}

// Returns the encoding records { platform, encoding, offset } of `cmap`, each offset pointing
// past the records.
function encodingRecords(cmap) {
  const count = u16(cmap, 2, "its cmap header");
  const recordsEnd = CMAP_HEADER_BYTES + count * CMAP_RECORD_BYTES;
  if (recordsEnd > cmap.length) throw new FontError("the encoding records of its cmap end past the table");
  const records = [];
  for (let i = 0; i < count; i += 1) {
    const at = CMAP_HEADER_BYTES + i * CMAP_RECORD_BYTES;
    const offset = cmap.readUInt32BE(at + 4);
    if (offset < recordsEnd) {
      throw new FontError(`a subtable of its cmap starts at byte ${offset}, inside the table's encoding records`);
    }
    records.push({ platform: cmap.readUInt16BE(at), encoding: cmap.readUInt16BE(at + 2), offset });
  }
  return records;
}

// Returns the font's cmap table with `codePoint` added to each format 12 subtable, mapped to the
// glyph that `glyphOf` maps; the other subtables are kept as they are.
function cmapWith(font, tables, codePoint, glyphOf) {
  const cmap = tableBytes(font, tables, "cmap", CMAP_HEADER_BYTES);
  const records = encodingRecords(cmap);
  // Each subtable once, by its old offset (records may share one), in the order of those offsets.
  const offsets = [...new Set(records.map((record) => record.offset))].sort((a, b) => a - b);
  const subtables = offsets.map((offset) => {
    const { format, length } = subtableAt(cmap, offset);
    if (format !== 12) return cmap.subarray(offset, offset + length);
    const groups = groupsAt(cmap, offset, length);
    const glyph = glyphIn(groups, glyphOf);
    const name = `U+${glyphOf.toString(16).toUpperCase()}`;
    if (glyph === undefined) throw new FontError(`it does not map ${name}`);
    if (advanceOf(font, tables, glyph) !== 0) throw new FontError(`its glyph of ${name} has an advance`);
    if (glyphIn(groups, codePoint) === undefined) groups.push([codePoint, codePoint, glyph]);
    groups.sort((a, b) => a[0] - b[0]);
    return format12Bytes(groups, cmap.readUInt32BE(offset + 8));
  });
  if (!subtables.some((bytes) => bytes.readUInt16BE(0) === 12)) {
    throw new FontError("it has no format 12 character map");
  }

  const header = Buffer.alloc(CMAP_HEADER_BYTES + records.length * CMAP_RECORD_BYTES);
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
  copy.writeUInt32BE((CHECKSUM_MAGIC - checksum(copy)) >>> 0, headOffset + HEAD_ADJUSTMENT_OFFSET);
  return copy;
}

// Returns a copy of the font in `font` (a Buffer holding one OpenType font, not a collection)
// whose format 12 character maps map `codePoint` to the glyph that `glyphOf` maps, a glyph
// without advance. Throws a FontError saying what is wrong when the font is cut short or damaged
// where it is read (a table past the file, a tag twice, a head table too short, a cmap subtable
// out of its table), has no format 12 map, does not map `glyphOf`, or that glyph has an advance.
export function withCharacterOf(font, codePoint, glyphOf) {
  if (font.length < DIRECTORY_HEADER_BYTES) throw new FontError("it is shorter than a font's header");
  const version = font.toString("latin1", 0, 4);
  if (version === "ttcf") throw new FontError("it is a font collection, not a single font");
  if (!SFNT_VERSIONS.has(version)) throw new FontError("it is not an OpenType font");
  const tables = tablesOf(font);
  tableBytes(font, tables, "head", HEAD_BYTES);
  return fontWithTable(font, tables, "cmap", cmapWith(font, tables, codePoint, glyphOf));
}
