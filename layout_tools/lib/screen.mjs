// Fitting the window to the screen it opens on, whatever the scale factor.

import { execFileSync } from "node:child_process";

// The share of the screen a first window may take in each direction, leaving room for the
// desktop's panels and the window's frame.
const SCREEN_SHARE = 0.9;

// Returns the size { width, height } in pixels of the X screen that `env`'s DISPLAY names, or
// null when there is none or xdpyinfo cannot tell it (no X, or x11-utils not installed).
export function screenSize(env) {
  if (!env.DISPLAY) return null;
  try {
    const said = execFileSync("xdpyinfo", [], {
      encoding: "utf8",
      env,
      timeout: 5000,
      stdio: ["ignore", "pipe", "ignore"],
    });
    const match = said.match(/dimensions:\s+(\d+)x(\d+) pixels/);
    return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
  } catch {
    return null;
  }
}

// Returns the largest size within `size` that fits in SCREEN_SHARE of `screen` in each direction,
// in whole pixels; `size` itself when it fits already. The layout's minimum size still holds.
export function fittedSize(size, screen) {
  return {
    width: Math.min(size.width, Math.floor(screen.width * SCREEN_SHARE)),
    height: Math.min(size.height, Math.floor(screen.height * SCREEN_SHARE)),
  };
}

// How often, and how many times, the window is looked at until it has its first size.
const LOOK_INTERVAL_MS = 50;
const MAX_LOOKS = 100;

// Shrinks `window` (a Slint window just shown) to fit the screen of `env`'s DISPLAY once it has its
// first size, which a window has only after the event loop has run a while; leaves it as it is
// when it fits, or when the screen's size cannot be told.
export function fitToScreen(window, env) {
  const screen = screenSize(env);
  if (!screen) return;
  let looks = 0;
  const look = () => {
    const size = window.physicalSize;
    if (size.width === 0 || size.height === 0) {
      looks += 1;
      if (looks < MAX_LOOKS) setTimeout(look, LOOK_INTERVAL_MS);
      return;
    }
    const fitted = fittedSize(size, screen);
    if (fitted.width !== size.width || fitted.height !== size.height) window.physicalSize = fitted;
  };
  look();
}
