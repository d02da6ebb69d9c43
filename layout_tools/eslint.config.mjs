// ESLint's rules for the layout tools and their tests: the recommended set, on Node's globals, and
// eslint-plugin-n's rules on the Node built-ins and the language features each file uses, against
// the Node range of package.json's engines: every file here, what the dashboard package installs
// included, must run on Debian 12's own Node 18, so `import.meta.dirname` and its like fail here.
// Formatting is Prettier's (.prettierrc.json), so no rule here is about layout.

import js from "@eslint/js";
import nodePlugin from "eslint-plugin-n";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    files: ["**/*.mjs"],
    languageOptions: { ecmaVersion: "latest", sourceType: "module", globals: globals.node },
    plugins: { n: nodePlugin },
    rules: {
      // What Node 18 has but still calls experimental (node:test) runs there; so does
      // buffer.isUtf8, in Node 18 since 18.14, whose backport the rule's data does not take.
      "n/no-unsupported-features/node-builtins": ["error", { allowExperimental: true, ignores: ["buffer.isUtf8"] }],
      "n/no-unsupported-features/es-builtins": "error",
      "n/no-unsupported-features/es-syntax": "error",
      "n/no-deprecated-api": "error",
    },
  },
];
