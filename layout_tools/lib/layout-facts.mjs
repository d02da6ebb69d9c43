// What the compiled layout says of itself, read from a Dashboard through the runtime: so that no
// tool copies a size or a colour of the layout, or reads them from its source.

import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { startVirtualScreen } from "./live.mjs";
import { THEMES } from "./theme.mjs";

const FACTS_PROGRAM = fileURLToPath(new URL("../layout-facts.mjs", import.meta.url));
// Longest the layout may take to compile and say its facts.
const FACTS_LIMIT_MS = 60_000;

// Returns `value`, a property of the layout, as JSON takes it: a colour as "#rrggbb", a length
// in logical pixels and a number as they are.
function plain(value) {
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "string") return value;
  const { red, green, blue } = value.color;
  return `#${[red, green, blue].map((channel) => channel.toString(16).padStart(2, "0")).join("")}`;
}

// Returns the facts of `dashboard`, an instance of the layout's Dashboard: { columns, theme },
// `theme` holding every property of DashboardTheme in each theme ({ light: {...}, dark: {...} }),
// by its name in the layout ("grid-background"). Leaves the dashboard in the light theme.
export function layoutFactsOf(dashboard) {
  const theme = {};
  for (const name of THEMES) {
    dashboard.use_dark_theme(name === "dark");
    const global = dashboard.DashboardTheme;
    theme[name] = Object.fromEntries(Object.keys(global).map((key) => [key.replaceAll("_", "-"), plain(global[key])]));
  }
  dashboard.use_dark_theme(false);
  return { columns: dashboard.columns, theme };
}

// Resolves to the facts of the layout at `layoutPath`, read by layout-facts.mjs on a virtual
// screen of its own (see layoutFactsOf).
export async function readLayoutFacts(layoutPath) {
  const screen = await startVirtualScreen(64, 64);
  try {
    const printed = execFileSync(process.execPath, [FACTS_PROGRAM, layoutPath], {
      encoding: "utf8",
      env: { ...process.env, DISPLAY: screen.display },
      timeout: FACTS_LIMIT_MS,
      stdio: ["ignore", "pipe", "pipe"],
    });
    return JSON.parse(printed);
  } finally {
    await screen.stop();
  }
}
