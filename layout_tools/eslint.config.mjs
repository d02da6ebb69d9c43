// ESLint's rules for the layout tools and their tests: the recommended set, on Node's globals.
// Formatting is Prettier's (.prettierrc.json), so no rule here is about layout.

import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    files: ["**/*.mjs"],
    languageOptions: { ecmaVersion: "latest", sourceType: "module", globals: globals.node },
  },
];
