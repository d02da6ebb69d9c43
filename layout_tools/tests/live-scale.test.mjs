// The live window at a large scale factor on a small screen: its first size fits the screen, and
// the header's Refresh button is in view.

import assert from "node:assert/strict";
import { test } from "node:test";

import { xdotool, waitFor } from "../lib/live.mjs";
import { wordsIn } from "../lib/ocr.mjs";
import { LIVE_TEST_LIMIT_MS, openDashboard } from "./live-helpers.mjs";

// The live tests' virtual screen; at scale 2 the layout's 960 x 800 would take 1920 x 1600 pixels.
const SCREEN = { width: 1280, height: 1024 };

function windowSize(display, windowId) {
  const said = xdotool(display, "getwindowgeometry", windowId);
  const [, width, height] = said.match(/Geometry: (\d+)x(\d+)/).map(Number);
  return { width, height };
}

test(
  "at scale 2 the window opens within a 1280x1024 screen, Refresh in view",
  { timeout: LIVE_TEST_LIMIT_MS },
  async (t) => {
    const dashboard = await openDashboard(t, { env: { SLINT_SCALE_FACTOR: "2" } });
    const size = await waitFor(() => {
      const now = windowSize(dashboard.display, dashboard.windowId);
      return now.width <= SCREEN.width && now.height <= SCREEN.height ? now : null;
    }, "a window that fits the screen");
    // Still at the scale asked for: larger than the layout's 960 x 800 at scale 1.
    assert.ok(size.width > 960 && size.height > 800, `the window is ${size.width}x${size.height}`);

    const picture = await dashboard.picture();
    const header = { left: picture.width / 2, top: 0, right: picture.width - 1, bottom: 110 };
    const words = wordsIn(picture, header, dashboard.dir);
    assert.ok(words.includes("Refresh"), `Refresh is not in the header's right half; read ${JSON.stringify(words)}`);
  },
);
