// Loads a layout through the Slint compiler and reports what the compiler said.

import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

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

// Returns the layout's files: the .slint files in the folder of `layoutPath` and in the folders
// below it, `layoutPath` first and the others sorted by name.
export function layoutFiles(layoutPath) {
  const filesBelow = (folder) =>
    readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) return filesBelow(file);
      return entry.name.endsWith(".slint") ? [file] : [];
    });
  const first = path.normalize(layoutPath);
  return [
    first,
    ...filesBelow(path.dirname(first))
      .filter((file) => file !== first)
      .sort(),
  ];
}

// Compiles the layout at `layoutPath` and the files it imports, the strings they show translated
// from `catalogue` (see translations.mjs) when one is given. Returns { ok: true, module } when it
// compiles, and { ok: false, diagnostics: [lines] } with the compiler's own diagnostics when it
// does not. Anything else that goes wrong (a missing file, a broken toolchain) is thrown.
export function compileLayout(layoutPath, catalogue = null) {
  try {
    if (!catalogue) return { ok: true, module: slint.loadFile(layoutPath) };
    // Each file is translated as the compiler reads it: the compiler reads the files that the
    // layout imports through `fileLoader`, and is given the layout's own.
    const translated = (file) => translateLayout(readFileSync(file, "utf8"), catalogue);
    return { ok: true, module: slint.loadSource(translated(layoutPath), layoutPath, { fileLoader: translated }) };
  } catch (error) {
    if (error instanceof slint.CompileError) {
      return { ok: false, diagnostics: formatDiagnostics(error.diagnostics) };
    }
    throw error;
  }
}
