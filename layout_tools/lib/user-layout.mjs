// The layout as its user asks for it, in both programs: in the language, the theme and the
// script of the environment.

import { compileLayout } from "./compile.mjs";
import { printable } from "./printable.mjs";
import { applyTheme } from "./theme.mjs";
import { cjkFontFor, loadCatalogue, wantedLanguages } from "./translations.mjs";

// Returns the layout at `layoutPath` compiled in the language `env` asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): { layout, dress(dashboard) }, where `dress` gives a Dashboard of it the
// theme of env's DASHBOARD_THEME (light or dark; empty, the style's colour scheme), the reading
// direction of the language and the CJK font of its Han characters. When the layout does not
// compile, exits 1 after `program`'s line and the compiler's diagnostics.
export function compileForUser(program, layoutPath, env) {
  const languages = wantedLanguages(env);
  const catalogue = loadCatalogue(languages);
  const compiled = compileLayout(layoutPath, catalogue);
  if (!compiled.ok) {
    console.error([`${program}: ${printable(layoutPath)} does not compile:`, ...compiled.diagnostics].join("\n"));
    process.exit(1);
  }
  const dress = (dashboard) => {
    applyTheme(dashboard, env.DASHBOARD_THEME);
    dashboard.right_to_left = catalogue?.rightToLeft ?? false;
    dashboard.font_family = cjkFontFor(languages) ?? dashboard.font_family;
  };
  return { layout: compiled.module, dress };
}
