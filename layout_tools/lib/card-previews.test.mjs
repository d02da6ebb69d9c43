import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { readRows } from "./card-previews.mjs";

const ROWS = { refresh_state: "Idle", cards: [] };

test("what a card_previews program says becomes the rows, its warnings or one line of reason", async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), "card-previews-test-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  // A program of `script` (shell) standing in for card_previews.
  const program = (name, script) => {
    const file = path.join(dir, name);
    writeFileSync(file, `#!/bin/sh\n${script}\n`);
    chmodSync(file, 0o755);
    return file;
  };
  const warning = 'card_previews: warning: cards.json: cards[0] "t": image "a.png" cannot be opened';
  const cases = [
    {
      name: "rows and a warning",
      program: program("good", `echo '${warning}' >&2; echo '${JSON.stringify(ROWS)}'`),
      resolves: { rows: ROWS, warnings: [warning] },
    },
    {
      name: "its own reason, after a warning",
      program: program(
        "refused",
        `echo '${warning}' >&2; echo 'card_previews: cannot write the rows: No space left on device' >&2; exit 1`,
      ),
      rejects: "cannot write the rows: No space left on device",
    },
    {
      name: "no rows",
      program: program("silent", "echo 'not rows'"),
      rejects: /^\S+silent printed no rows: /,
    },
    {
      name: "running past its time, a warning said",
      program: program("slow", `echo '${warning}' >&2; exec sleep 30`),
      limitMs: 300,
      rejects: "card_previews did not finish within 0.3s on cards.json",
    },
    {
      name: "a program that cannot run",
      program: path.join(dir, "missing"),
      rejects: /^cannot run \S+missing: /,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const read = readRows(c.program, "cards.json", c.limitMs);
      if (c.resolves) assert.deepEqual(await read, c.resolves);
      else
        await assert.rejects(
          read,
          (error) => (
            typeof c.rejects === "string"
              ? assert.equal(error.message, c.rejects)
              : assert.match(error.message, c.rejects),
            true
          ),
        );
    });
  }
});
