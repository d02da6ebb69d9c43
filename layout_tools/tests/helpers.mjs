// What the layout tests share: where things are, and how to run the render command.

import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { readLayoutFacts } from "../lib/layout-facts.mjs";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const LAYOUT = path.join(ROOT, "crates/app/ui/dashboard.slint");
export const RENDER = path.join(ROOT, "scripts/render-dashboard");
export const FIXTURES = path.join(ROOT, "layout_tools/tests/fixtures");
export const CARD_PREVIEWS =
  process.env.CARD_PREVIEWS ?? path.join(ROOT, "build/default/crates/app/tools/card_previews");

// What the compiled layout says of itself: its columns and its theme (see lib/layout-facts.mjs).
export const LAYOUT_FACTS = await readLayoutFacts(LAYOUT);

// How a card's lines lie, as the theme sizes a card, in pixels at scale 1: `padding`, their room
// from the card's edges; `belowPicture`, how far the picture's area ends above the card's bottom
// edge; `titleTop` and `titleBottom`, the edges of the title line's band above that edge, 2 px
// inside the spacings above and below the line, where nothing else is drawn.
export const CARD_LINES = (() => {
  const size = LAYOUT_FACTS.theme.light;
  const spacing = size["card-spacing"];
  const belowTitle = size["card-padding"] + size["badge-height"] + spacing + size["preview-line-height"] + spacing;
  const belowPicture = belowTitle + size["title-line-height"] + spacing;
  return {
    padding: size["card-padding"],
    belowPicture,
    titleTop: belowPicture - 2,
    titleBottom: belowTitle - spacing + 2,
  };
})();

// Returns the colour `name` of the layout's `theme` ("light" or "dark"), as "#rrggbb".
export function themeColor(name, theme = "light") {
  const colour = LAYOUT_FACTS.theme[theme][name];
  if (typeof colour !== "string") throw new Error(`the layout's theme has no colour ${name}`);
  return colour;
}

// Longest a render may take before the test calls it hung.
export const RENDER_LIMIT_SECONDS = 60;
// The exit status of `timeout` when the command ran out of time.
export const TIMED_OUT = 124;

// Returns a new empty folder, removed when the test that made it ends.
export function scratchDir(t) {
  const dir = mkdtempSync(path.join(tmpdir(), "layout-test-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Runs the render command with `args` and extra `env` under a time bound of `limitSeconds`, and
// returns { status, stdout, stderr }. `status` is TIMED_OUT when the bound was hit. `command`
// is what runs with `args`: the render command by default, or a command that runs it; `cwd` is
// the working directory.
export function runRender(args, env = {}, limitSeconds = RENDER_LIMIT_SECONDS, { command = [RENDER], cwd } = {}) {
  const result = spawnSync("timeout", [String(limitSeconds), ...command, ...args], {
    cwd,
    encoding: "utf8",
    env: { ...process.env, CARD_PREVIEWS, ...env },
  });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// Returns the lines of `text` that are not empty.
export function lines(text) {
  return text.split("\n").filter((line) => line.trim() !== "");
}
