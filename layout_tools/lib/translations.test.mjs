// The dashboard's languages: which one the environment asks for, how a catalogue is read, how the
// layout's strings are translated, and that every string the layout shows is in every catalogue.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import gettextParser from "gettext-parser";

import { layoutFiles } from "./compile.mjs";
import { CATALOGUE_DIR, cjkFontFor, loadCatalogue, translateLayout, wantedLanguages } from "./translations.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const LAYOUT_FILES = layoutFiles(path.join(ROOT, "crates/app/ui/dashboard.slint"));
const layoutSource = () => LAYOUT_FILES.map((file) => readFileSync(file, "utf8")).join("\n");

function scratchDir(t) {
  const dir = mkdtempSync(path.join(tmpdir(), "translations-test-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test("the languages come from LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG", () => {
  // [environment, languages]
  const cases = [
    [{}, []],
    [{ LANG: "de_DE.UTF-8" }, ["de_DE", "de"]],
    [{ LANG: "de_DE.UTF-8", LC_MESSAGES: "ar_EG.UTF-8" }, ["ar_EG", "ar"]],
    [{ LANG: "de_DE.UTF-8", LC_MESSAGES: "ar_EG", LC_ALL: "fr_FR@euro" }, ["fr_FR", "fr"]],
    [{ LANGUAGE: "ar:de", LANG: "fr_FR.UTF-8" }, ["ar", "de", "fr_FR", "fr"]],
    [{ LANGUAGE: "pt_BR:pt", LANG: "C.UTF-8" }, ["pt_BR", "pt"]],
    [{ LANGUAGE: "", LC_ALL: "", LANG: "de_AT" }, ["de_AT", "de"]],
    // Each language once, at its first place.
    [{ LANGUAGE: "de:de_DE:ar:de:de_DE.UTF-8", LANG: "ar_EG" }, ["de", "de_DE", "ar", "ar_EG"]],
    [{ LC_ALL: "C", LANG: "de_DE.UTF-8" }, []],
    [{ LANG: "POSIX" }, []],
  ];
  for (const [env, languages] of cases) {
    assert.deepEqual(wantedLanguages(env), languages, JSON.stringify(env));
  }
});

test("a catalogue is the first asked for that exists, without its fuzzy or empty entries", (t) => {
  const dir = scratchDir(t);
  const header = 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n';
  writeFileSync(
    path.join(dir, "de.po"),
    `${header}msgid "Refresh"\nmsgstr "Aktualisieren"\n\n#, fuzzy\nmsgid "Close"\nmsgstr "Zu"\n\nmsgid "Cards"\nmsgstr ""\n`,
  );
  writeFileSync(path.join(dir, "ar.po"), `${header}msgid "Refresh"\nmsgstr "تحديث"\n`);

  const german = loadCatalogue(["fr", "de_DE", "de"], dir);
  assert.equal(german.language, "de");
  assert.equal(german.rightToLeft, false);
  assert.deepEqual([...german.messages], [["Refresh", "Aktualisieren"]]);
  assert.equal(loadCatalogue(["ar_EG", "ar"], dir).rightToLeft, true);
  assert.equal(loadCatalogue(["fr"], dir), null);
  assert.equal(loadCatalogue([], dir), null);
  // A language name is never a path.
  assert.equal(loadCatalogue(["../de"], dir), null);
});

test("the layout's strings are replaced by their translations, escapes kept, lines in place", () => {
  const catalogue = {
    messages: new Map([
      ["Refresh", "Aktualisieren"],
      ['Say "hi"', 'Sag „hallo“ \\ "du"'],
      ["Note {}", "Notiz {}"],
    ]),
  };
  const source = [
    'text: @tr("Refresh");',
    'text: @tr("Say \\"hi\\"");',
    'text: @tr( "Note {}", root.number);',
    'text: @tr("Close");',
    'text: "Refresh";',
  ].join("\n");
  assert.equal(
    translateLayout(source, catalogue),
    [
      'text: @tr("Aktualisieren");',
      'text: @tr("Sag „hallo“ \\\\ \\"du\\"");',
      'text: @tr("Notiz {}", root.number);',
      'text: @tr("Close");',
      'text: "Refresh";',
    ].join("\n"),
  );
  assert.equal(translateLayout(source, null), source);
});

// Returns the source strings gettext's extractor finds in the layout now.
function extractedStrings(t) {
  const template = path.join(scratchDir(t), "dashboard.pot");
  execFileSync("xgettext", [
    "--language=C",
    "--keyword=tr",
    "--from-code=UTF-8",
    "--output",
    template,
    ...LAYOUT_FILES,
  ]);
  const parsed = gettextParser.po.parse(readFileSync(template));
  return Object.keys(parsed.translations[""]).filter((id) => id !== "");
}

function catalogueEntries(file) {
  return gettextParser.po.parse(readFileSync(file)).translations[""];
}

const placeholders = (text) => (text.match(/\{\d*\}/g) ?? []).sort();

test("every string the layout shows is translated in every catalogue, its placeholders kept", (t) => {
  const shown = extractedStrings(t);
  const calls = new Set([...layoutSource().matchAll(/@tr\(\s*"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]));
  assert.equal(shown.length, calls.size, "the extractor missed some of the layout's @tr strings");
  assert.deepEqual(
    Object.keys(catalogueEntries(path.join(CATALOGUE_DIR, "dashboard.pot")))
      .filter(Boolean)
      .sort(),
    [...shown].sort(),
    "dashboard.pot is out of date: run scripts/update-translations",
  );

  const catalogues = readdirSync(CATALOGUE_DIR).filter((name) => name.endsWith(".po"));
  assert.deepEqual(catalogues.sort(), ["ar.po", "de.po"]);
  for (const name of catalogues) {
    const entries = catalogueEntries(path.join(CATALOGUE_DIR, name));
    const problems = shown.flatMap((id) => {
      const entry = entries[id];
      if (!entry || !entry.msgstr[0]) return [`"${id}" is not translated`];
      if (entry.comments?.flag?.includes("fuzzy")) return [`"${id}" is fuzzy`];
      const [source, translated] = [placeholders(id), placeholders(entry.msgstr[0])];
      return source.join() === translated.join() ? [] : [`"${id}" has ${translated.join(" ")} for ${source.join(" ")}`];
    });
    assert.deepEqual(problems, [], name);
  }
});

test("no string the layout shows bypasses @tr", () => {
  const untranslated = LAYOUT_FILES.flatMap((file) =>
    readFileSync(file, "utf8")
      .split("\n")
      .map((line, index) => ({ line, where: `${path.relative(ROOT, file)}:${index + 1}` })),
  ).filter(({ line }) => /\b(text|title|label|accessible-label|description):\s*"[^"]*\p{L}/u.test(line));
  assert.deepEqual(untranslated, []);
});

test("Han characters take the forms of the first language that writes with them", () => {
  // [languages, font]
  const cases = [
    [["zh_TW", "zh"], "Noto Sans CJK TC"],
    [["zh_HK", "zh"], "Noto Sans CJK HK"],
    [["zh_CN", "zh"], "Noto Sans CJK SC"],
    [["zh"], "Noto Sans CJK SC"],
    [["de", "ja_JP", "ja"], "Noto Sans CJK JP"],
    [["ko"], "Noto Sans CJK KR"],
    [["de_DE", "de"], null],
    [[], null],
  ];
  for (const [languages, font] of cases) assert.equal(cjkFontFor(languages), font, languages.join(":"));
});
