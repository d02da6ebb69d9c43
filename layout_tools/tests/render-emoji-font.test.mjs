// The render command's copy of the emoji font: made once by renders at the same time, replaced
// when old, a warning when it cannot be made.

import assert from "node:assert/strict";

import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { readPicture } from "../lib/picture.mjs";
import { scratchDir } from "./helpers.mjs";
import { GOOD_CARDS, assertOutcome, renderAtOnce, runBounded } from "./render-bounds.mjs";

test("the emoji font's copy: made once by renders at the same time, replaced when old, a warning when it cannot be", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const setupsIn = (cache) => readdirSync(path.join(cache, "dashboard/fonts")).sort();

  await t.test("four renders into an empty cache", async () => {
    const cache = path.join(dir, "empty-cache");
    const runs = await Promise.all(
      [0, 1, 2, 3].map((i) => renderAtOnce([path.join(dir, `out-${i}.png`), cards], { XDG_CACHE_HOME: cache })),
    );
    for (const run of runs) assertOutcome(run, 0, null);
    const setups = setupsIn(cache);
    assert.equal(setups.length, 1, `not one setup: ${setups}`);
    assert.match(setups[0], /^emoji-[0-9a-f]{16}$/);
    assert.deepEqual(readdirSync(path.join(cache, "dashboard/fonts", setups[0])).sort(), ["emoji.ttf", "fonts.conf"]);
  });

  await t.test("an older setup is removed", () => {
    const cache = path.join(dir, "old-cache");
    const old = path.join(cache, "dashboard/fonts/emoji-0000000000000000");
    mkdirSync(old, { recursive: true });
    writeFileSync(path.join(old, "fonts.conf"), "<fontconfig/>");
    const run = runBounded([path.join(dir, "out.png"), cards], { XDG_CACHE_HOME: cache });
    assertOutcome(run, 0, null);
    const setups = setupsIn(cache);
    assert.equal(setups.length, 1, `not one setup: ${setups}`);
    assert.notEqual(setups[0], path.basename(old));
  });

  await t.test("a cache that cannot be written", () => {
    // A file where the cache folder should be: no folder can be made in it, not even by root.
    const cache = path.join(dir, "cache-file");
    writeFileSync(cache, "");
    const out = path.join(dir, "unwritable-cache.png");
    const run = runBounded([out, cards], { XDG_CACHE_HOME: cache });
    assertOutcome(
      run,
      0,
      `render-dashboard: emoji with a variation selector will show as boxes: cannot write in ${cache}/dashboard/fonts (`,
    );
    assert.equal(readPicture(out).width, 960);
  });
});
