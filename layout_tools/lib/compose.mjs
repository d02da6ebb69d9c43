// The Compose file of the window's keyboard input: xkbcommon, which the runtime's window system
// uses, looks one up by the locale and prints an error when the locale has none (LANG=zz_ZZ.UTF-8
// say). Such a locale gets the one of C.UTF-8, which every UTF-8 locale without its own shares.

import { existsSync } from "node:fs";
import path from "node:path";

import { FileError, readBounded } from "./bounded-file.mjs";

const DEFAULT_LOCALE_DIR = "/usr/share/X11/locale";
const FALLBACK_LOCALE = "C.UTF-8";
// locale.alias and compose.dir are a few tens of kilobytes.
const MAX_TABLE_BYTES = 1024 * 1024;

// Returns the pairs of words of the lines of the table file `file` (comments and blank lines
// left out; a colon ending the first word dropped), or [] when it cannot be read.
function pairsOf(file) {
  let text;
  try {
    text = readBounded(file, MAX_TABLE_BYTES, { followLinks: true }).bytes.toString("latin1");
  } catch (error) {
    if (error instanceof FileError) return [];
    throw error;
  }
  return text
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => line.trim().split(/\s+/))
    .filter((words) => words.length >= 2)
    .map(([first, second]) => [first.replace(/:$/, ""), second]);
}

// Returns the Compose file that xkbcommon finds for `locale` in `localeDir`, as it looks it up:
// the locale's alias, then the file compose.dir names for it; null when there is none.
function composeFileOf(locale, localeDir) {
  const aliases = new Map(pairsOf(path.join(localeDir, "locale.alias")));
  const resolved = aliases.get(locale) ?? locale;
  if (resolved.startsWith("/")) return existsSync(resolved) ? resolved : null;
  const entry = pairsOf(path.join(localeDir, "compose.dir")).find(([, name]) => name === resolved);
  const file = entry && path.join(localeDir, entry[0]);
  return file && existsSync(file) ? file : null;
}

// Returns the path of the Compose file that xkbcommon reads from the user's XDG_CONFIG_HOME (or
// ~/.config) in the environment `env`, or null when there is none.
export function xdgComposeFile(env) {
  const config = env.XDG_CONFIG_HOME || (env.HOME && path.join(env.HOME, ".config"));
  const file = config && path.join(config, "XCompose");
  return file && existsSync(file) ? file : null;
}

// Returns the Compose file to give xkbcommon through XCOMPOSEFILE for the environment `env`:
// C.UTF-8's when xkbcommon would find none of its own (no XCOMPOSEFILE, no XCompose file of the
// user's, and none for the locale of LC_ALL, LC_CTYPE or LANG); null when it finds one itself.
export function composeFallback(env) {
  if (env.XCOMPOSEFILE) return null;
  if (xdgComposeFile(env) || (env.HOME && existsSync(path.join(env.HOME, ".XCompose")))) return null;
  const localeDir = env.XLOCALEDIR || DEFAULT_LOCALE_DIR;
  const locale = env.LC_ALL || env.LC_CTYPE || env.LANG || "C";
  if (composeFileOf(locale, localeDir)) return null;
  return composeFileOf(FALLBACK_LOCALE, localeDir);
}
