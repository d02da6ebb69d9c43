// The rows of layout_tools/measure-live.mjs's table, and whether each figure holds its bound.

// How much a resident size may grow across the refreshes, in percent of where it started.
export const GROWTH_LIMIT_PERCENT = 10;
// The resident size the window may take with a large load.
export const LOAD_LIMIT_BYTES = 1024 * 1024 * 1024;

const MEGABYTE = 1024 * 1024;

// Returns `bytes` in whole MB, as the table shows them.
export function megabytes(bytes) {
  return `${(bytes / MEGABYTE).toFixed(0)} MB`;
}

// Returns the row { what, figure, bound, holds } of a resident size that went from `before` to
// `after` bytes: it holds while the growth is at most GROWTH_LIMIT_PERCENT, that limit included.
// The test is made in whole bytes, so that a growth of exactly the limit is not lost to rounding.
export function growthRow(what, before, after) {
  const growth = ((after - before) / before) * 100;
  return {
    what,
    figure: `${megabytes(before)} -> ${megabytes(after)} (${growth.toFixed(1)}%)`,
    bound: `at most +${GROWTH_LIMIT_PERCENT}%`,
    holds: (after - before) * 100 <= before * GROWTH_LIMIT_PERCENT,
  };
}

// Returns the row of the resident sizes `sizes` (bytes) of one load: it holds while the largest
// is at most LOAD_LIMIT_BYTES.
export function loadRow(what, sizes) {
  return {
    what,
    figure: sizes.map(megabytes).join(", "),
    bound: `at most ${megabytes(LOAD_LIMIT_BYTES)}`,
    holds: Math.max(...sizes) <= LOAD_LIMIT_BYTES,
  };
}

// Returns `rows` as the lines of a Markdown table, a bound that does not hold marked "NO".
export function tableLines(rows) {
  return [
    "| measure | figure | bound | holds |",
    "| --- | --- | --- | --- |",
    ...rows.map(({ what, figure, bound, holds }) => `| ${what} | ${figure} | ${bound} | ${holds ? "yes" : "NO"} |`),
  ];
}

// Returns what a measurement of `rows` prints, the lines of their table, and its exit status: 0
// when every row holds its bound, 1 when one does not or when nothing was measured.
export function report(rows) {
  return { lines: tableLines(rows), status: rows.length > 0 && rows.every((row) => row.holds) ? 0 : 1 };
}
