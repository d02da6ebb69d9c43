// The render command's command line: help, sizes, scales, themes, options and the paths it is
// given, byte for byte; and the Slint style it takes from the environment.

import assert from "node:assert/strict";

import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { RENDER_SIZES } from "../lib/options.mjs";
import { readPicture } from "../lib/picture.mjs";
import { LAYOUT_FACTS, RENDER, ROOT, lines, runRender, scratchDir } from "./helpers.mjs";
import { BOUNDED_ENV, BOUNDED_RENDER, GOOD_CARDS, assertOutcome, runBounded } from "./render-bounds.mjs";

test("the command line: help, sizes, options and path arguments", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const usage =
    /^usage: \S*render-dashboard \[--size WIDTHxHEIGHT\] \[--scale F\] \[--theme light\|dark\] \[--\] OUT\.png \[CARDS\.json\|FOLDER\]$/;
  const outside = "the window must be from 480x360 to 3840x2160 pixels";
  const notDecimal = "give it as WIDTHxHEIGHT in decimal pixels";
  const badScale = "give a number from 1 to 4 with at most two decimals";
  const cases = [
    { name: "--help", args: ["--help"], status: 0, stdout: usage },
    { name: "-h", args: ["-h", "out.png"], status: 0, stdout: usage },
    { name: "no arguments", args: [], status: 2, line: "render-dashboard: give the picture to write" },
    {
      name: "unknown option",
      args: ["--sizes", "960x800", "out.png"],
      status: 2,
      line: "render-dashboard: unknown option --sizes",
    },
    { name: "--size without a value", args: ["--size"], status: 2, line: "render-dashboard: --size needs a value" },
    {
      name: "--scale without a value",
      args: ["out.png", "--scale"],
      status: 2,
      line: "render-dashboard: --scale needs a value",
    },
    {
      name: "at one and a half times",
      args: ["--scale", "1.5", "scaled.png", cards],
      status: 0,
      picture: ["scaled.png", 1440, 1200],
    },
    {
      name: "a scale under 1",
      args: ["--scale", "0.99", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 0.99: ${badScale}`,
    },
    {
      name: "a scale over 4",
      args: ["--scale=4.01", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 4.01: ${badScale}`,
    },
    {
      name: "three decimals",
      args: ["--scale", "1.125", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 1.125: ${badScale}`,
    },
    {
      name: "4K at scale 4",
      args: ["--size", "960x540", "--scale", "4", "4k.png", cards],
      status: 0,
      picture: ["4k.png", 3840, 2160],
    },
    {
      name: "one pixel past 4K at scale 4",
      args: ["--size", "961x540", "--scale", "4", "out.png", cards],
      status: 2,
      line: "render-dashboard: --size 961x540 at --scale 4 makes a picture of 3844x2160, larger than 3840x2160",
    },
    {
      name: "--theme without a value",
      args: ["out.png", "--theme"],
      status: 2,
      line: "render-dashboard: --theme needs a value: light or dark",
    },
    {
      name: "an unknown theme",
      args: ["--theme", "sepia", "out.png"],
      status: 2,
      line: "render-dashboard: --theme sepia: give light or dark",
    },
    {
      name: "a theme in another case",
      args: ["--theme=Dark", "out.png"],
      status: 2,
      line: "render-dashboard: --theme Dark: give light or dark",
    },
    {
      name: "at the minimum size",
      args: ["--size", "480x360", "min.png", cards],
      status: 0,
      picture: ["min.png", 480, 360],
    },
    {
      name: "one pixel narrower",
      args: ["--size", "479x360", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 479x360: ${outside}`,
    },
    {
      name: "one pixel lower",
      args: ["--size=480x359", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 480x359: ${outside}`,
    },
    {
      name: "one pixel wider than 4K",
      args: ["--size", "3841x2160", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 3841x2160: ${outside}`,
    },
    {
      name: "one pixel higher than 4K",
      args: ["--size", "3840x2161", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 3840x2161: ${outside}`,
    },
    {
      name: "leading zero",
      args: ["--size", "0960x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size 0960x800: ${notDecimal}`,
    },
    {
      name: "overflowing number",
      args: ["--size", "99999999999999999999x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size 99999999999999999999x800: ${notDecimal}`,
    },
    {
      name: "negative",
      args: ["--size=-960x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size -960x800: ${notDecimal}`,
    },
    // A value that starts with '-' reads as the next option unless it is given with '='.
    {
      name: "negative, not given with =",
      args: ["--size", "-960x800", "out.png"],
      status: 2,
      line: "render-dashboard: --size needs a value: WIDTHxHEIGHT",
    },
    // The picture's name is not taken for a theme, nor a file's for a folder.
    {
      name: "--theme before the picture, without a theme",
      args: ["--theme", "a.png"],
      status: 2,
      line: "render-dashboard: --theme a.png: give light or dark",
    },
    {
      name: "a picture name that ends in '/'",
      args: [`${cards}/`],
      status: 2,
      line: `render-dashboard: ${cards}/ ends in '/', so it names a folder`,
    },
    { name: "--theme=dark", args: ["--theme=dark", "dark.png", cards], status: 0, picture: ["dark.png", 960, 800] },
    {
      name: "line break in the size",
      args: ["--size", "960x800\n", "out.png"],
      status: 2,
      line: `render-dashboard: --size 960x800\\x0A: ${notDecimal}`,
    },
    { name: "picture named like an option", args: ["--", "-h.png", cards], status: 0, picture: ["-h.png", 960, 800] },
    {
      name: "too many paths",
      args: ["a.png", cards, "b"],
      status: 2,
      line: "render-dashboard: give the picture to write",
    },
    {
      name: "not a size",
      args: ["--size", "abc", "out.png"],
      status: 2,
      line: `render-dashboard: --size abc: ${notDecimal}`,
    },
    {
      name: "--version",
      args: ["--version"],
      status: 0,
      stdout: `render-dashboard ${readFileSync(path.join(ROOT, "VERSION"), "utf8").trim()}`,
      oneLine: true,
    },
    { name: "a JPEG name", args: ["x.jpg", cards], status: 2, line: "render-dashboard: x.jpg does not end in .png" },
    { name: "no extension", args: ["out", cards], status: 2, line: "render-dashboard: out does not end in .png" },
    {
      name: ".png inside the name",
      args: ["out.png.jpg", cards],
      status: 2,
      line: "render-dashboard: out.png.jpg does not end in .png",
    },
    { name: "an upper-case .PNG", args: ["upper.PNG", cards], status: 0, picture: ["upper.PNG", 960, 800] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const run = runRender(c.args, BOUNDED_ENV, undefined, { command: BOUNDED_RENDER, cwd: dir });
      if (c.stdout) {
        assert.equal(run.status, c.status, run.stderr);
        if (c.stdout instanceof RegExp) assert.match(lines(run.stdout)[0], c.stdout);
        else assert.equal(lines(run.stdout)[0], c.stdout);
        if (c.oneLine) assert.equal(run.stdout, `${c.stdout}\n`);
        assert.equal(existsSync(path.join(dir, "out.png")), false, "a picture was written");
        return;
      }
      assertOutcome(run, c.status, c.line ?? null);
      if (c.picture) {
        const [name, width, height] = c.picture;
        const picture = readPicture(path.join(dir, name));
        assert.deepEqual([picture.width, picture.height], [width, height]);
      }
    });
  }
});

// The command line is checked before there is a screen to compile the layout on, so the parser
// keeps the window's sizes itself: they must be the compiled layout's.
test("the render's default and smallest window are the layout's own", () => {
  const size = LAYOUT_FACTS.theme.light;
  assert.deepEqual(
    {
      width: RENDER_SIZES.width,
      height: RENDER_SIZES.height,
      minWidth: RENDER_SIZES.minWidth,
      minHeight: RENDER_SIZES.minHeight,
    },
    {
      width: size["window-width"],
      height: size["window-height"],
      minWidth: size["window-min-width"],
      minHeight: size["window-min-height"],
    },
  );
});

// The render sets the backend and the scale itself; the style comes from the environment, where
// "qt" aborted the runtime and an empty one failed the layout's compile.
test("the Slint style from the environment: refused in one line when unknown, the default when empty", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const cases = [
    { style: "qt", status: 2, line: /^render-dashboard: SLINT_STYLE=qt: not a value the window takes; give fluent, / },
    { style: "no-such-style", status: 2, line: /^render-dashboard: SLINT_STYLE=no-such-style: / },
    { style: "", status: 0, line: null },
    { style: "material-dark", status: 0, line: null },
  ];
  for (const c of cases) {
    await t.test(`SLINT_STYLE="${c.style}"`, () => {
      const out = path.join(dir, `${c.style || "empty"}.png`);
      const run = runBounded([out, cards], { SLINT_STYLE: c.style });
      assertOutcome(run, c.status, c.line);
      assert.equal(existsSync(out), c.status === 0, "the picture was written, or not");
    });
  }
});

test("a path that is not UTF-8 is kept byte for byte", (t) => {
  const dir = scratchDir(t);
  writeFileSync(path.join(dir, "cards.json"), GOOD_CARDS);
  // Latin-1 "café.png", which no UTF-8 string can name; the shell makes the bytes.
  const run = runRender(["-c", `exec "$0" "$(printf 'caf\\351.png')" cards.json`, RENDER], {}, undefined, {
    command: ["bash"],
    cwd: dir,
  });
  assertOutcome(run, 0, null);
  const names = readdirSync(dir, { encoding: "buffer" }).map((name) => name.toString("latin1"));
  assert.ok(names.includes("caf\u00e9.png"), `the folder holds ${names.join(", ")}`);
});
