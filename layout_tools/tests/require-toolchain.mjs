// Loaded before the layout tests: ends the run with one line saying what to do when `npm ci`
// has not installed the toolchain they need.

import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const modules = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../node_modules");
const missing = ["slint-ui", "pngjs"].filter((name) => !existsSync(path.join(modules, name, "package.json")));
if (missing.length > 0) {
  console.error(
    `layout tests: ${missing.join(" and ")} ${missing.length === 1 ? "is" : "are"} not installed; run 'npm ci' in layout_tools (scripts/test does)`,
  );
  process.exit(1);
}
