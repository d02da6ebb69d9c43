// Both themes as rendered: the option or the style's colour scheme picks the theme, and the
// pixels of the header's text, the Refresh button's label, a card's lines and its badge stand out
// from what they are drawn on by the contrast WCAG 2.1 AA asks.

import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import { inkOnBackground, parseHex } from "../lib/contrast.mjs";
import { cardGrid, readPicture } from "../lib/picture.mjs";
import { LAYOUT_FACTS, runRender, scratchDir, themeColor } from "./helpers.mjs";

const WIDTH = 960;
const HEIGHT = 800;
// The card's inner layout, from its bottom edge up: padding, badge, spacing, preview, spacing,
// title; as the layout's theme sizes them.
const {
  "card-padding": PADDING,
  "badge-height": BADGE,
  "card-spacing": SPACING,
  "preview-line-height": PREVIEW,
  "title-line-height": TITLE,
} = LAYOUT_FACTS.theme.light;

function render(t, args, env = {}) {
  const out = path.join(scratchDir(t), "dashboard.png");
  const run = runRender(["--size", `${WIDTH}x${HEIGHT}`, ...args, out], env);
  assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
  return readPicture(out);
}

// The boxes of text to measure, each with the contrast it needs.
function textBoxes(picture, theme) {
  const { rows } = cardGrid(picture, themeColor("grid-background", theme));
  const card = { ...rows[0].cards[0], top: rows[0].top, bottom: rows[0].bottom };
  const left = card.left + PADDING;
  const right = card.right - PADDING;
  const badgeBottom = card.bottom - PADDING;
  const previewBottom = badgeBottom - BADGE - SPACING;
  const titleBottom = previewBottom - PREVIEW - SPACING;
  return [
    { what: "the heading", box: { left: 16, top: 12, right: 140, bottom: 44 }, minimum: 4.5 },
    {
      what: "the Refresh button's label",
      box: { left: WIDTH - 80, top: 20, right: WIDTH - 36, bottom: 36 },
      minimum: 4.5,
    },
    { what: "the refresh state", box: { left: WIDTH - 130, top: 18, right: WIDTH - 100, bottom: 38 }, minimum: 4.5 },
    { what: "a card's title", box: { left, top: titleBottom - TITLE + 1, right, bottom: titleBottom }, minimum: 4.5 },
    {
      what: "a card's preview",
      box: { left, top: previewBottom - PREVIEW + 1, right, bottom: previewBottom },
      minimum: 4.5,
    },
    {
      what: "a card's badge",
      box: { left: left + 4, top: badgeBottom - BADGE + 5, right: left + 40, bottom: badgeBottom - 5 },
      minimum: 3,
    },
  ];
}

// [how the theme is chosen, extra environment, the theme it must give]
const CASES = [
  ["--theme light", ["--theme", "light"], {}, "light"],
  ["--theme dark", ["--theme", "dark"], {}, "dark"],
  ["the fluent-dark style", [], { SLINT_STYLE: "fluent-dark" }, "dark"],
  ["--theme light over the fluent-dark style", ["--theme", "light"], { SLINT_STYLE: "fluent-dark" }, "light"],
];

for (const [how, args, env, theme] of CASES) {
  test(`${how} draws the ${theme} theme, its text at WCAG 2.1 AA contrast on the pixels`, (t) => {
    const picture = render(t, args, env);
    const heading = inkOnBackground(picture, { left: 16, top: 12, right: 140, bottom: 44 });
    assert.deepEqual(heading.background, parseHex(themeColor("window-background", theme)), "window background");
    const failures = textBoxes(picture, theme)
      .map(({ what, box, minimum }) => ({ what, minimum, ...inkOnBackground(picture, box) }))
      .filter(({ ratio, minimum }) => ratio < minimum)
      .map(
        ({ what, ratio, ink, background, minimum }) =>
          `${what}: ${ink} on ${background} is ${ratio.toFixed(2)}:1, needs ${minimum}:1`,
      );
    assert.deepEqual(failures, []);
  });
}
