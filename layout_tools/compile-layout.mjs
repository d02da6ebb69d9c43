// compile-layout LAYOUT.slint
//
// Compiles the layout with the Slint compiler. Prints nothing and exits 0 when it compiles;
// otherwise prints each of the compiler's diagnostics as "file:line:column: level: message"
// and exits 1.

import { existsSync } from "node:fs";

import { compileLayout } from "./lib/compile.mjs";

const [layoutPath] = process.argv.slice(2);
if (!layoutPath) {
  console.error("usage: compile-layout LAYOUT.slint");
  process.exit(2);
}
if (!existsSync(layoutPath)) {
  console.error(`compile-layout: ${layoutPath}: no such file; pass the path of a .slint file`);
  process.exit(2);
}
const result = compileLayout(layoutPath);
if (!result.ok) {
  for (const line of result.diagnostics) console.error(line);
  process.exit(1);
}
