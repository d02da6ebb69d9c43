// The dashboard in the language of its user: which catalogue the environment asks for, and the
// layout with its shown strings translated from it.
//
// The layout marks every string it shows with @tr. Slint's own gettext lookup needs a translation
// domain, which a layout loaded at run time does not have, so the strings are translated here,
// from the same gettext catalogues, before the layout is compiled; @tr still fills in the values.

import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import gettextParser from "gettext-parser";

// The folder of the catalogues, one <language>.po a language beside the template dashboard.pot.
export const CATALOGUE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../crates/app/ui/po");

// Returns the languages that `env` asks for, most wanted first, each as "ll_CC" or "ll" without
// its encoding or modifier: those of LANGUAGE (a list separated by colons), then the first of
// LC_ALL, LC_MESSAGES and LANG that is set. The C and POSIX locales ask for none.
export function wantedLanguages(env) {
  const locale = [env.LC_ALL, env.LC_MESSAGES, env.LANG].find((value) => value);
  const names = [...(env.LANGUAGE ?? "").split(":"), locale ?? ""];
  // A set keeps the first place of each language, in time linear in the list's length.
  const languages = new Set();
  for (const name of names) {
    const bare = name.replace(/[.@].*$/, "");
    if (bare === "" || bare === "C" || bare === "POSIX") continue;
    languages.add(bare).add(bare.split("_")[0]);
  }
  return [...languages];
}

// Returns the catalogue of the first of `languages` that `dir` has: { language, rightToLeft,
// messages }, `messages` mapping each source string to its translation (a string with no
// translation, or a fuzzy one, is left out, and so shows in English). Returns null when `dir` has
// none of them: the layout then shows its English source strings.
export function loadCatalogue(languages, dir = CATALOGUE_DIR) {
  const language = languages.find(
    (name) => /^[a-z]{2,3}(_[A-Z]{2})?$/.test(name) && existsSync(path.join(dir, `${name}.po`)),
  );
  if (!language) return null;
  const parsed = gettextParser.po.parse(readFileSync(path.join(dir, `${language}.po`)));
  const messages = new Map();
  for (const entry of Object.values(parsed.translations[""] ?? {})) {
    const [translation] = entry.msgstr;
    if (entry.msgid === "" || !translation || entry.comments?.flag?.includes("fuzzy")) continue;
    messages.set(entry.msgid, translation);
  }
  const rightToLeft = new Intl.Locale(language.replace("_", "-")).textInfo?.direction === "rtl";
  return { language, rightToLeft, messages };
}

// A @tr( call's first string literal, and what it holds.
const TRANSLATED_STRING = /@tr\(\s*"((?:[^"\\]|\\.)*)"/g;

// Returns the text of a Slint string literal's body `body`, its escapes undone.
function unescaped(body) {
  return body.replace(/\\(.)/g, (_, c) => ({ n: "\n", t: "\t" })[c] ?? c);
}

// Returns the body of a Slint string literal that holds `text`.
function escaped(text) {
  return text.replace(/[\\"]/g, "\\$&").replace(/\n/g, "\\n").replace(/\t/g, "\\t");
}

// Returns the layout source `source` with the string of each @tr call that `catalogue` translates
// replaced by its translation; unchanged when `catalogue` is null. Lines stay where they were, so
// the compiler's diagnostics point at the layout file itself.
export function translateLayout(source, catalogue) {
  if (!catalogue) return source;
  return source.replace(TRANSLATED_STRING, (call, body) => {
    const translation = catalogue.messages.get(unescaped(body));
    return translation === undefined ? call : `@tr("${escaped(translation)}"`;
  });
}

// The CJK font of each language that writes with Han characters, by the most specific name first.
const CJK_FONTS = [
  [/^zh_(TW|MO)$/, "Noto Sans CJK TC"],
  [/^zh_HK$/, "Noto Sans CJK HK"],
  [/^zh/, "Noto Sans CJK SC"],
  [/^ja/, "Noto Sans CJK JP"],
  [/^ko/, "Noto Sans CJK KR"],
];

// Returns the font family that draws Han characters in the forms of the first of `languages`
// that writes with them, or null when none does.
export function cjkFontFor(languages) {
  for (const language of languages) {
    const found = CJK_FONTS.find(([pattern]) => pattern.test(language));
    if (found) return found[1];
  }
  return null;
}
