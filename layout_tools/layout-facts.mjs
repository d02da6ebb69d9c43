// layout-facts LAYOUT.slint
//
// Prints what the compiled layout says of itself as JSON (see lib/layout-facts.mjs): the grid's
// columns and its theme's colours and sizes in both themes. Needs a display, on which it opens
// no window. Exits 1 with the compiler's diagnostics when the layout does not compile.

import { compileLayout } from "./lib/compile.mjs";
import { layoutFactsOf } from "./lib/layout-facts.mjs";

const compiled = compileLayout(process.argv[2]);
if (!compiled.ok) {
  console.error(compiled.diagnostics.join("\n"));
  process.exit(1);
}
process.stdout.write(`${JSON.stringify(layoutFactsOf(new compiled.module.Dashboard()))}\n`);
process.exit(0);
