// Loads a layout through the Slint compiler and reports what the compiler said.

import { readFileSync } from "node:fs";

import * as slint from "slint-ui";

import { translateLayout } from "./translations.mjs";

// The compiler's DiagnosticLevel values, by number.
const LEVEL_NAMES = ["error", "warning", "note"];

// Returns the compiler's diagnostics as "file:line:column: level: message" lines, one per
// diagnostic, in the order the compiler gave them.
export function formatDiagnostics(diagnostics) {
  return diagnostics.map((d) => {
    const level = LEVEL_NAMES[d.level] ?? "error";
    return `${d.fileName ?? "<unknown file>"}:${d.lineNumber}:${d.columnNumber}: ${level}: ${d.message}`;
  });
}

// Compiles the layout at `layoutPath`, its shown strings translated from `catalogue` (see
// translations.mjs) when one is given. Returns { ok: true, module } when it compiles, and
// { ok: false, diagnostics: [lines] } with the compiler's own diagnostics when it does not.
// Anything else that goes wrong (a missing file, a broken toolchain) is thrown.
export function compileLayout(layoutPath, catalogue = null) {
  try {
    if (!catalogue) return { ok: true, module: slint.loadFile(layoutPath) };
    return {
      ok: true,
      module: slint.loadSource(translateLayout(readFileSync(layoutPath, "utf8"), catalogue), layoutPath),
    };
  } catch (error) {
    if (error instanceof slint.CompileError) {
      return { ok: false, diagnostics: formatDiagnostics(error.diagnostics) };
    }
    throw error;
  }
}
