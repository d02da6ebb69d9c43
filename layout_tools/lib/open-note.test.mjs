// Opening a note through xdg-open: given the note's absolute path as its one argument, never
// through a shell, and its failure reported in one line.

import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { waitFor } from "./live.mjs";
import { openNote } from "./open-note.mjs";

// A stand-in xdg-open first on PATH, which writes how many arguments it got and each on a line
// of its own to RECORD, and exits with XDG_OPEN_STATUS.
function standInXdgOpen(t) {
  const dir = mkdtempSync(path.join(tmpdir(), "open-note-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const opener = path.join(dir, "xdg-open");
  writeFileSync(
    opener,
    '#!/bin/sh\nprintf \'%s\\n\' "$#" "$@" > "$RECORD.part" && mv "$RECORD.part" "$RECORD"\necho "no application for it" >&2\nexit "${XDG_OPEN_STATUS:-0}"\n',
  );
  chmodSync(opener, 0o755);
  const record = path.join(dir, "record");
  const saved = { PATH: process.env.PATH, RECORD: process.env.RECORD, XDG_OPEN_STATUS: process.env.XDG_OPEN_STATUS };
  process.env.PATH = `${dir}:${process.env.PATH}`;
  process.env.RECORD = record;
  t.after(() => Object.assign(process.env, saved));
  return { dir, record };
}

test("the note's path is xdg-open's one argument, whatever its name holds", async (t) => {
  const { dir, record } = standInXdgOpen(t);
  const names = ["Plain.md", "-rf --help.md", "a note; $(touch pwned) `x`.md", "line\nbreak.md", "Café du port.md"];
  for (const name of names) {
    rmSync(record, { force: true });
    const file = path.join(dir, name);
    openNote(file, (reason) => assert.fail(reason));
    await waitFor(() => existsSync(record), `xdg-open run on ${JSON.stringify(name)}`);
    assert.equal(readFileSync(record, "utf8"), `1\n${file}\n`, name);
  }
  assert.equal(existsSync(path.join(process.cwd(), "pwned")), false, "no shell read the name");
});

test("a relative path is refused before anything runs: it could read as an option", () => {
  assert.throws(() => openNote("-x.md", () => {}), /absolute path/);
});

test("xdg-open's failure is one line with its reason", async (t) => {
  standInXdgOpen(t);
  process.env.XDG_OPEN_STATUS = "3";
  let reason;
  openNote("/nowhere/x.md", (said) => {
    reason = said;
  });
  await waitFor(() => reason !== undefined, "the failure reported");
  assert.equal(reason, "xdg-open could not open it: no application for it");
});
