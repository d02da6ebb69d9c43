// The WCAG 2.1 contrast formula against figures published for it, and the theme's colour pairs
// that must stay readable, in both themes.

import assert from "node:assert/strict";
import { test } from "node:test";

import { LAYOUT_FACTS, themeColor } from "../tests/helpers.mjs";
import { blend, contrastRatio, parseHex } from "./contrast.mjs";
import { READABLE_PAIRS, THEMES } from "./theme.mjs";

test("the contrast ratio matches the published figures, whichever colour is lighter", () => {
  // [first, second, ratio]: #777777 on white is the grey just short of 4.5:1, #767676 the one just
  // past it; a colour against itself is 1.
  const cases = [
    ["#000000", "#ffffff", 21],
    ["#ffffff", "#000000", 21],
    ["#777777", "#ffffff", 4.48],
    ["#767676", "#ffffff", 4.54],
    ["#0000ff", "#ffffff", 8.59],
    ["#ff0000", "#ffffff", 4.0],
    ["#2f6fde", "#2f6fde", 1],
  ];
  for (const [first, second, ratio] of cases) {
    const found = contrastRatio(parseHex(first), parseHex(second));
    assert.ok(Math.abs(found - ratio) < 0.01, `${first} on ${second}: ${found.toFixed(3)}, expected ${ratio}`);
  }
});

test("a colour blended over another lies between them, and a bad colour is refused", () => {
  assert.deepEqual(blend([255, 0, 0], 0.15, [255, 255, 255]), [255, 217, 217]);
  assert.deepEqual(blend([10, 20, 30], 1, [200, 200, 200]), [10, 20, 30]);
  assert.deepEqual(blend([10, 20, 30], 0, [200, 200, 200]), [200, 200, 200]);
  assert.throws(() => parseHex("#12345"), /is not a #rrggbb colour/);
  assert.throws(() => parseHex("red"), /is not a #rrggbb colour/);
});

for (const theme of THEMES) {
  test(`every text and badge of the ${theme} theme reads at its WCAG 2.1 AA contrast`, () => {
    const failures = [];
    for (const pair of READABLE_PAIRS) {
      const ink = parseHex(themeColor(pair.ink, theme));
      const under = parseHex(themeColor(pair.on, theme));
      const background = pair.pill ? blend(ink, LAYOUT_FACTS.theme[theme][pair.pill], under) : under;
      const ratio = contrastRatio(ink, background);
      if (ratio < pair.minimum) {
        const on = pair.pill ? `its pill on ${pair.on}` : pair.on;
        failures.push(`${pair.ink} on ${on}: ${ratio.toFixed(2)}:1, needs ${pair.minimum}:1`);
      }
    }
    assert.deepEqual(failures, []);
  });
}

test("the two themes differ in every colour, and the grid's background is unlike any other", () => {
  const names = [...new Set(READABLE_PAIRS.flatMap((pair) => [pair.ink, pair.on])), "grid-background"];
  for (const name of names) {
    assert.notEqual(themeColor(name, "light"), themeColor(name, "dark"), name);
  }
  for (const theme of THEMES) {
    const grid = themeColor("grid-background", theme);
    const same = names.filter((name) => name !== "grid-background" && themeColor(name, theme) === grid);
    assert.deepEqual(same, [], `${theme}: colours equal to the grid's background`);
  }
});
