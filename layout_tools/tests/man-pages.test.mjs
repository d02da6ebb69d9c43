// Each program's --help and its man page name the same options, environment variables and keys,
// so that neither can drift from the other.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { ROOT } from "./helpers.mjs";

// Returns the tags of the section `name` of the man page `page`: the line after each .TP, its
// escaped hyphens plain.
function tagsOf(page, name) {
  const source = readFileSync(path.join(ROOT, "packaging/dashboard", page), "utf8");
  const found = new RegExp(`^\\.SH "?${name}"?\n([\\s\\S]*?)(?=^\\.SH |(?![\\s\\S]))`, "m").exec(source);
  if (!found) return "";
  const lines = found[1].split("\n");
  return lines
    .filter((_, index) => lines[index - 1] === ".TP")
    .join("\n")
    .replaceAll("\\-", "-");
}

// Returns the sorted, distinct matches of `pattern` in `text`.
const namesIn = (text, pattern) => [...new Set(text.match(pattern) ?? [])].sort();

const OPTION = /(?<![\w-])--?[a-z][a-z-]*/g;
const VARIABLE = /\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|\b(?:DISPLAY|LANGUAGE|LANG|XVFB|TMPDIR)\b/g;
const KEY = /\b(?:F5|Ctrl\+[A-Z]|Shift\+Tab|Page Up|Page Down|Home|End|Enter|Escape|Tab)\b/g;

// [program, man page]
const PROGRAMS = [
  ["scripts/dashboard", "dashboard.1"],
  ["scripts/render-dashboard", "render-dashboard.1"],
];

for (const [program, page] of PROGRAMS) {
  test(`${program} --help and ${page} name the same options, environment and keys`, () => {
    const help = execFileSync(path.join(ROOT, program), ["--help"], { encoding: "utf8" });
    const [, ...rest] = help.split("\n");
    const optionLines = rest.filter((line) => /^ {2}-/.test(line)).map((line) => line.trim().replace(/ {2,}.*$/, ""));
    const environment = help.slice(help.indexOf("Environment:"));

    assert.deepEqual(namesIn(tagsOf(page, "OPTIONS"), OPTION), namesIn(optionLines.join("\n"), OPTION), "options");
    assert.deepEqual(namesIn(tagsOf(page, "ENVIRONMENT"), VARIABLE), namesIn(environment, VARIABLE), "environment");
    assert.deepEqual(namesIn(tagsOf(page, "KEYS"), KEY), namesIn(help, KEY), "keys");
  });
}
