import assert from "node:assert/strict";
import { test } from "node:test";

import { LOAD_LIMIT_BYTES, growthRow, loadRow, report, tableLines } from "./measures.mjs";

const MEGABYTE = 1024 * 1024;

test("a growth holds up to the limit of a tenth, that limit included, and no further", () => {
  const before = 200 * MEGABYTE;
  const cases = [
    { after: before / 2, holds: true },
    { after: before, holds: true },
    { after: before + before / 10 - 1, holds: true },
    { after: before + before / 10, holds: true },
    { after: before + before / 10 + 1, holds: false },
    { after: 2 * before, holds: false },
  ];
  for (const { after, holds } of cases)
    assert.equal(growthRow("m", before, after).holds, holds, `${before} -> ${after}`);
  // Sizes at which exactly a tenth more, as a float ratio (after / before - 1), comes out above 0.1.
  for (const kib of [100, 190_000, 210_000]) {
    const size = kib * 1024;
    assert.ok((size + size / 10) / size - 1 > 0.1, `${kib} KiB: not a rounding case`);
    assert.equal(growthRow("m", size, size + size / 10).holds, true, `${kib} KiB`);
  }
});

test("a growth's row prints both sizes, the growth and its bound", () => {
  assert.deepEqual(growthRow("sample cards", 188 * MEGABYTE, 190 * MEGABYTE), {
    what: "sample cards",
    figure: "188 MB -> 190 MB (1.1%)",
    bound: "at most +10%",
    holds: true,
  });
});

test("a load holds while its largest size is at most 1 GiB", () => {
  const cases = [
    { sizes: [LOAD_LIMIT_BYTES - 1], holds: true },
    { sizes: [LOAD_LIMIT_BYTES], holds: true },
    { sizes: [LOAD_LIMIT_BYTES + 1], holds: false },
    { sizes: [100 * MEGABYTE, LOAD_LIMIT_BYTES + 1, 200 * MEGABYTE], holds: false },
  ];
  for (const { sizes, holds } of cases) assert.equal(loadRow("m", sizes).holds, holds, `${sizes}`);
  assert.deepEqual(loadRow("100000 cards", [294 * MEGABYTE, 320 * MEGABYTE]), {
    what: "100000 cards",
    figure: "294 MB, 320 MB",
    bound: "at most 1024 MB",
    holds: true,
  });
});

test("the table marks each row that does not hold", () => {
  assert.deepEqual(
    tableLines([
      { what: "a", figure: "1 MB", bound: "b", holds: true },
      { what: "c", figure: "2 MB", bound: "d", holds: false },
    ]),
    [
      "| measure | figure | bound | holds |",
      "| --- | --- | --- | --- |",
      "| a | 1 MB | b | yes |",
      "| c | 2 MB | d | NO |",
    ],
  );
});

test("a measurement fails when one of its rows does not hold, or when it measured nothing", () => {
  const before = 200 * MEGABYTE;
  const holding = growthRow("steady", before, before + before / 10);
  const growing = growthRow("growing", before, before + before / 10 + 1);
  const loaded = loadRow("load", [LOAD_LIMIT_BYTES]);
  const overloaded = loadRow("overload", [LOAD_LIMIT_BYTES + 1]);
  const cases = [
    { rows: [holding, loaded], status: 0 },
    { rows: [holding, growing, loaded], status: 1 },
    { rows: [overloaded, holding], status: 1 },
    { rows: [], status: 1 },
  ];
  for (const { rows, status } of cases) {
    const printed = report(rows);
    assert.equal(printed.status, status, rows.map((row) => row.what).join(", "));
    assert.deepEqual(printed.lines, tableLines(rows));
  }
  assert.deepEqual(report([growing]).lines.at(-1), "| growing | 200 MB -> 220 MB (10.0%) | at most +10% | NO |");
});
