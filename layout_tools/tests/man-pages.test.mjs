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

// Returns the entries of the section OPTIONS of the man page `page`: for each .TP, its tag (the
// line after it) and its text (the lines up to the next .TP, .PP or .SH), escaped hyphens plain.
function optionEntries(page) {
  const source = readFileSync(path.join(ROOT, "packaging/dashboard", page), "utf8").replaceAll("\\-", "-");
  const section = /^\.SH OPTIONS\n([\s\S]*?)(?=^\.SH )/m.exec(source)?.[1] ?? "";
  return section
    .split(/^\.TP\n/m)
    .slice(1)
    .map((entry) => {
      const [tag, ...text] = entry.split(/^\.(?:PP|SH)\b/m)[0].split("\n");
      return { tag, text: text.join("\n") };
    });
}

// Returns the sorted, distinct matches of `pattern` in `text`.
const namesIn = (text, pattern) => [...new Set(text.match(pattern) ?? [])].sort();

const OPTION = /(?<![\w-])--?[a-z][a-z-]*/g;
const VARIABLE = /\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|\b(?:DISPLAY|LANGUAGE|LANG|XVFB|TMPDIR)\b/g;
// A number as an option's text gives it: a count, a limit, a step ("0.01").
const NUMBER = /\d+(?:\.\d+)?/g;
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

  // A limit or default that changes in the program and not in its page (the window's sizes, the
  // scale's range) shows as a number that one of them lacks.
  test(`${program} --help and ${page} give each option the same numbers`, () => {
    const help = execFileSync(path.join(ROOT, program), ["--help"], { encoding: "utf8" });
    const helpLines = help.split("\n").filter((line) => /^ {2}-/.test(line));
    for (const { tag, text } of optionEntries(page)) {
      // The entry of "--", which ends the options, has no option of its own.
      const option = tag.match(OPTION)?.at(-1);
      if (option === undefined) continue;
      const line = helpLines.find((candidate) =>
        candidate
          .trim()
          .replace(/ {2,}.*$/, "")
          .match(OPTION)
          .includes(option),
      );
      assert.ok(line, `--help does not list ${option}`);
      const helpText = line.trim().replace(/^\S+(?: \S+)? {2,}/, "");
      assert.deepEqual(namesIn(text, NUMBER), namesIn(helpText, NUMBER), `the numbers of ${option}`);
    }
  });
}
