// Reading a file within bounds: its bytes at and below the size limit, and a clear refusal of a
// larger file, a folder, a FIFO (at once, with no writer), a device, a link and a missing file.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, symlinkSync, truncateSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { FileError, readBounded } from "./bounded-file.mjs";
import { scratchDir } from "../tests/helpers.mjs";

const LIMIT = 100;

test("a regular file is read whole up to the limit, and anything else refused with the reason", (t) => {
  const dir = scratchDir(t);
  const at = (name) => path.join(dir, name);
  for (const [name, size] of [
    ["below", LIMIT - 1],
    ["at", LIMIT],
    ["above", LIMIT + 1],
  ]) {
    writeFileSync(at(name), Buffer.alloc(size, 0x61));
  }
  // A file far larger than memory: sparse, so it costs nothing to make.
  writeFileSync(at("huge"), "");
  truncateSync(at("huge"), 2 ** 40);
  mkdirSync(at("folder"));
  execFileSync("mkfifo", [at("fifo")]);
  symlinkSync(at("at"), at("link"));

  assert.equal(readBounded(at("below"), LIMIT).bytes.length, LIMIT - 1);
  const read = readBounded(at("at"), LIMIT);
  assert.deepEqual(read.bytes, Buffer.alloc(LIMIT, 0x61));
  assert.equal(typeof read.stats.mtimeNs, "bigint");
  assert.equal(readBounded(at("link"), LIMIT, { followLinks: true }).bytes.length, LIMIT);

  // [file, reason]
  const refused = [
    [at("above"), `${at("above")} is larger than ${LIMIT} bytes`],
    [at("huge"), `${at("huge")} is larger than ${LIMIT} bytes`],
    [at("folder"), `${at("folder")} is not a regular file`],
    [at("fifo"), `${at("fifo")} is not a regular file`],
    ["/dev/zero", "/dev/zero is not a regular file"],
    [at("link"), `${at("link")} is a symbolic link`],
    [at("missing"), `${at("missing")} does not exist`],
  ];
  for (const [file, reason] of refused) {
    assert.throws(
      () => readBounded(file, LIMIT),
      (error) => error instanceof FileError && error.message === reason,
      file,
    );
  }
});
