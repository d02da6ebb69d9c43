// The emoji setup: a copy of the colour emoji font that maps U+FE0F, and the fontconfig file that
// puts it in the original's place, made once into a folder of its own and only read afterwards.
//
// The layout's text engine takes each cluster of characters from the first font that maps every
// character of it. The colour emoji font does not map U+FE0F, the selector that asks for the emoji
// form, so U+2764 U+FE0F went to a black-and-white font that maps both, and U+1F6E0 U+FE0F to one
// that maps only the selector, which drew a missing-glyph box. The copy maps U+FE0F to the font's
// empty zero-width joiner glyph and is put ahead of every other fallback font in place of the
// original. U+FE0E, which asks for the text form, stays unmapped.
//
// The folder holds:
//   fonts/emoji.ttf  the copy
//   cache/           fontconfig's cache of fonts/, made with the setup, so no reader writes one
//   emoji.conf       fonts/ and cache/, the original rejected, the colour family put first
//   fonts.conf       the system's fontconfig setup, then emoji.conf: the file for FONTCONFIG_FILE
//   system-fonts.conf the system's font folders and its cache, then emoji.conf: the file for
//                    FONTCONFIG_FILE when a user's own setup, which fonts.conf includes, is unusable
//   no-user-config/  never made: XDG_CONFIG_HOME with system-fonts.conf, as fontconfig reads a
//                    user's fonts.conf from there whatever FONTCONFIG_FILE names
//   manifest.json    what the copy was made from, and its size and digest; written last
//
// A reader trusts the folder only when it and every folder above it belong to root or to the
// reader and no other user can change them, and only when every file is what the manifest and
// this module's own format say; anything else is refused with the reason.

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  chmodSync,
  lstatSync,
  mkdirSync,
  readdirSync,
  realpathSync,
  renameSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";

import { FileError, readBounded } from "./bounded-file.mjs";
import { FontError, withCharacterOf } from "./sfnt-cmap.mjs";

// Changes whenever what the setup holds changes, so that a setup of an older format is refused.
const SETUP_FORMAT = 3;
export const EMOJI_FAMILY = "Noto Color Emoji";
// The system's own fontconfig setup, which in turn includes each user's ~/.config/fontconfig.
export const SYSTEM_FONTS_CONF = "/etc/fonts/fonts.conf";
// The font folders and the cache folder that the system's setup names and no user can change.
const SYSTEM_FONT_FOLDERS = ["/usr/share/fonts", "/usr/local/share/fonts"];
const SYSTEM_CACHE_FOLDER = "/var/cache/fontconfig";
const EMOJI_PRESENTATION_SELECTOR = 0xfe0f;
const ZERO_WIDTH_JOINER = 0x200d;
// Noto Color Emoji is 11 MB; a font many times that is not the one this is made for.
export const MAX_FONT_BYTES = 64 * 1024 * 1024;
const MAX_TEXT_BYTES = 64 * 1024;
// Longest fontconfig may take to answer or to cache the copy.
const FONTCONFIG_TIMEOUT_MS = 30_000;

// A setup that cannot be made or is not to be used, with the reason as its message.
export class SetupError extends Error {}

// Returns the paths of the setup in `dir`.
function layoutOf(dir) {
  return {
    fonts: path.join(dir, "fonts"),
    font: path.join(dir, "fonts", "emoji.ttf"),
    cache: path.join(dir, "cache"),
    emojiConf: path.join(dir, "emoji.conf"),
    conf: path.join(dir, "fonts.conf"),
    systemConf: path.join(dir, "system-fonts.conf"),
    noUserConfig: path.join(dir, "no-user-config"),
    manifest: path.join(dir, "manifest.json"),
  };
}

function xmlEscaped(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// Returns the text of the setup's three fontconfig files for the setup in `dir`, made from the
// font at `source`: { emojiConf, conf, systemConf }. The original is rejected by its exact file
// name. systemConf reads no file of a user's: the system's font folders and cache are named
// directly, without its rules (/etc/fonts/conf.d, which includes each user's own setup).
function confTexts(dir, source) {
  const paths = layoutOf(dir);
  const head = '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n';
  const emojiConf = `${head}<fontconfig>
  <dir>${xmlEscaped(paths.fonts)}</dir>
  <cachedir>${xmlEscaped(paths.cache)}</cachedir>
  <selectfont>
    <rejectfont><pattern><patelt name="file"><string>${xmlEscaped(source)}</string></patelt></pattern></rejectfont>
  </selectfont>
  <match target="pattern">
    <edit name="family" mode="prepend_first"><string>${EMOJI_FAMILY}</string></edit>
  </match>
</fontconfig>
`;
  const conf = `${head}<fontconfig>
  <include>${SYSTEM_FONTS_CONF}</include>
  <include>${xmlEscaped(paths.emojiConf)}</include>
</fontconfig>
`;
  const systemConf = `${head}<fontconfig>
${SYSTEM_FONT_FOLDERS.map((folder) => `  <dir>${folder}</dir>\n`).join("")}  <cachedir>${SYSTEM_CACHE_FOLDER}</cachedir>
  <include>${xmlEscaped(paths.emojiConf)}</include>
</fontconfig>
`;
  return { emojiConf, conf, systemConf };
}

// Throws a SetupError unless `file` is a path that the fontconfig files can hold: absolute, plain
// UTF-8 (no character that could not be decoded), and free of control characters, which XML
// cannot carry.
function requireWritablePath(file, what) {
  // eslint-disable-next-line no-control-regex
  if (!path.isAbsolute(file) || /[\u0000-\u001f\u007f\ufffd]/u.test(file)) {
    throw new SetupError(`${what} ${JSON.stringify(file)} must be an absolute path of printable UTF-8 characters`);
  }
}

// Returns the path of the font that the system's fontconfig setup gives for the colour emoji
// family. The user's FONTCONFIG_FILE plays no part: the setup includes the system's.
export function systemEmojiFont() {
  let answer;
  try {
    answer = execFileSync("fc-match", ["--format=%{family[0]}\n%{file}", EMOJI_FAMILY], {
      encoding: "utf8",
      env: { ...process.env, FONTCONFIG_FILE: SYSTEM_FONTS_CONF },
      stdio: ["ignore", "pipe", "pipe"],
      timeout: FONTCONFIG_TIMEOUT_MS,
    });
  } catch (error) {
    throw new SetupError(`cannot ask fontconfig for ${EMOJI_FAMILY} (${error.message.split("\n")[0]})`);
  }
  const [family, file] = answer.split("\n");
  if (family !== EMOJI_FAMILY || !file)
    throw new SetupError(`${EMOJI_FAMILY} is not installed (fonts-noto-color-emoji)`);
  return file;
}

function sha256(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

// Writes `text` to `file` with mode 0644, whatever the umask.
function writeReadable(file, text) {
  writeFileSync(file, text);
  chmodSync(file, 0o644);
}

// Makes the folder `dir` and those above it that are missing, one at a time. Node's recursive
// mkdir tries for ever where a folder cannot be made in one that exists (below /proc, say); here
// that is an ENOENT error. An existing `dir` is left as it is.
function makeFolders(dir) {
  try {
    mkdirSync(dir);
  } catch (error) {
    if (error.code === "EEXIST") return;
    if (error.code !== "ENOENT" || path.dirname(dir) === dir) throw error;
    makeFolders(path.dirname(dir));
    mkdirSync(dir);
  }
}

// Makes the setup in `dir` from the font at `source`, replacing what `dir` held. Only two other
// names are touched, each by its exact name: `dir`.new, where the setup is put together, and
// `dir`.old, where the one it replaces goes until it is gone. Runs of this at the same time are
// not supported: the package's scripts and the build each run it once at a time. Returns the
// path of the fontconfig file. Throws a SetupError with the reason.
export function makeSetup(wantedDir, source) {
  requireWritablePath(wantedDir, "the setup's folder");
  requireWritablePath(source, "the emoji font");
  // The files name the folder by its real path, as a reader sees it.
  let dir;
  try {
    makeFolders(path.dirname(wantedDir));
    dir = path.join(realpathSync(path.dirname(wantedDir)), path.basename(wantedDir));
  } catch (error) {
    throw new SetupError(`cannot make the folder of ${wantedDir} (${error.code})`);
  }
  requireWritablePath(dir, "the setup's folder");
  let read;
  try {
    read = readBounded(source, MAX_FONT_BYTES, { followLinks: true });
  } catch (error) {
    if (error instanceof FileError) throw new SetupError(error.message);
    throw error;
  }
  let copy;
  try {
    copy = withCharacterOf(read.bytes, EMOJI_PRESENTATION_SELECTOR, ZERO_WIDTH_JOINER);
  } catch (error) {
    if (!(error instanceof FontError)) throw error;
    throw new SetupError(`cannot copy ${source}: ${error.message}`);
  }

  const draft = `${dir}.new`;
  const old = `${dir}.old`;
  const paths = layoutOf(dir);
  const texts = confTexts(dir, source);
  try {
    rmSync(draft, { recursive: true, force: true });
    const draftPaths = layoutOf(draft);
    for (const folder of [draft, draftPaths.fonts, draftPaths.cache]) {
      mkdirSync(folder);
      chmodSync(folder, 0o755);
    }
    writeReadable(draftPaths.font, copy);
    writeReadable(draftPaths.emojiConf, texts.emojiConf);
    writeReadable(draftPaths.conf, texts.conf);
    writeReadable(draftPaths.systemConf, texts.systemConf);
    rmSync(old, { recursive: true, force: true });
    let replacing = true;
    try {
      renameSync(dir, old);
    } catch (error) {
      if (error.code !== "ENOENT") throw error;
      replacing = false;
    }
    renameSync(draft, dir);
    if (replacing) rmSync(old, { recursive: true, force: true });
  } catch (error) {
    throw new SetupError(`cannot write the setup in ${dir} (${error.code ?? error.message})`);
  }
  // The cache names the folder by its final path, so it is made once the folder is in place.
  try {
    execFileSync("fc-cache", [], {
      env: { ...process.env, FONTCONFIG_FILE: paths.emojiConf },
      stdio: ["ignore", "ignore", "pipe"],
      timeout: FONTCONFIG_TIMEOUT_MS,
    });
  } catch (error) {
    throw new SetupError(`fontconfig cannot cache ${paths.fonts} (${error.message.split("\n")[0]})`);
  }
  const manifest = {
    format: SETUP_FORMAT,
    source: { path: source, size: String(read.stats.size), mtimeNs: String(read.stats.mtimeNs) },
    font: { size: copy.length, sha256: sha256(copy) },
  };
  try {
    writeReadable(`${paths.manifest}.new`, `${JSON.stringify(manifest, null, 2)}\n`);
    renameSync(`${paths.manifest}.new`, paths.manifest);
  } catch (error) {
    throw new SetupError(`cannot write the setup in ${dir} (${error.code ?? error.message})`);
  }
  return paths.conf;
}

// Throws a SetupError unless `facts` (lstat's) belong to root or to `uid` and no one else may
// write there. With `stickyAllowed`, a folder that all may write in but that has the sticky bit
// (as /tmp) passes: no one else can rename or remove what is in it.
function requireTrusted(file, facts, uid, stickyAllowed = false) {
  if (facts.uid !== 0 && facts.uid !== uid) throw new SetupError(`${file} belongs to another user (uid ${facts.uid})`);
  const othersWrite = (facts.mode & 0o022) !== 0;
  if (othersWrite && !(stickyAllowed && facts.isDirectory() && (facts.mode & 0o1000) !== 0)) {
    throw new SetupError(`${file} can be changed by other users`);
  }
}

// Returns the lstat facts of `file`, which must be of `kind` ("folder" or "file") and trusted
// (requireTrusted, with `stickyAllowed`).
function trustedEntry(file, kind, uid, stickyAllowed = false) {
  let facts;
  try {
    facts = lstatSync(file);
  } catch (error) {
    throw new SetupError(`${file} ${error.code === "ENOENT" ? "is missing" : `cannot be read (${error.code})`}`);
  }
  const right = kind === "folder" ? facts.isDirectory() : facts.isFile();
  if (!right) throw new SetupError(`${file} is not a ${kind === "folder" ? "folder" : "regular file"}`);
  requireTrusted(file, facts, uid, stickyAllowed);
  return facts;
}

// Returns the bytes of the file `file` of a setup, read within `maxBytes` and trusted.
function trustedBytes(file, maxBytes, uid) {
  let read;
  try {
    read = readBounded(file, maxBytes);
  } catch (error) {
    if (error instanceof FileError) throw new SetupError(error.message);
    throw error;
  }
  requireTrusted(file, { uid: Number(read.stats.uid), mode: Number(read.stats.mode), isDirectory: () => false }, uid);
  return read.bytes;
}

// Returns the manifest of the setup at `file`, with every field of the expected type.
function manifestAt(file, uid) {
  let manifest;
  try {
    manifest = JSON.parse(trustedBytes(file, MAX_TEXT_BYTES, uid).toString("utf8"));
  } catch (error) {
    if (error instanceof SetupError) throw error;
    throw new SetupError(`${file} is not the manifest of a setup (${error.message})`);
  }
  const { format, source, font } = manifest ?? {};
  if (format !== SETUP_FORMAT)
    throw new SetupError(`${file} is of another format than ${SETUP_FORMAT}; make the setup again`);
  const strings = [source?.path, source?.size, source?.mtimeNs, font?.sha256];
  if (strings.some((value) => typeof value !== "string") || !Number.isSafeInteger(font?.size)) {
    throw new SetupError(`${file} is not the manifest of a setup`);
  }
  return manifest;
}

// Returns { conf, systemConf, noUserConfig, source }: the paths of the fontconfig files of the
// setup in `dir`, for FONTCONFIG_FILE, of the folder for XDG_CONFIG_HOME that leaves each user's
// own setup out together with systemConf, and of the font the copy was made from, once every
// check holds: the folder and each
// folder above it belong to root or to `uid` (the reader) and no one else may change them (a
// folder above it may be one all write in with the sticky bit, as /tmp); every file is a regular
// file within its size limit, and the copy is alone in fonts/; the copy is the one the manifest
// describes, byte for byte; the fontconfig files are those this module writes; and the original
// font is still the one the copy was made from (its size and modification time). Throws a
// SetupError with the reason.
export function checkedSetup(dir, uid = process.getuid()) {
  let real;
  try {
    real = realpathSync(dir);
  } catch (error) {
    throw new SetupError(`${dir} ${error.code === "ENOENT" ? "does not exist" : `cannot be read (${error.code})`}`);
  }
  requireWritablePath(real, "the setup's folder");
  trustedEntry(real, "folder", uid);
  for (let folder = path.dirname(real); ; folder = path.dirname(folder)) {
    trustedEntry(folder, "folder", uid, true);
    if (folder === path.dirname(folder)) break;
  }
  const paths = layoutOf(real);
  const manifest = manifestAt(paths.manifest, uid);
  trustedEntry(paths.fonts, "folder", uid);
  trustedEntry(paths.cache, "folder", uid);
  // fontconfig loads every font in the folder: the copy must be alone there.
  let fonts;
  try {
    fonts = readdirSync(paths.fonts);
  } catch (error) {
    throw new SetupError(`${paths.fonts} cannot be read (${error.code})`);
  }
  if (fonts.length !== 1 || fonts[0] !== "emoji.ttf") {
    throw new SetupError(`${paths.fonts} holds other files than emoji.ttf`);
  }
  const font = trustedBytes(paths.font, MAX_FONT_BYTES, uid);
  if (font.length !== manifest.font.size || sha256(font) !== manifest.font.sha256) {
    throw new SetupError(`${paths.font} is not the copy that ${paths.manifest} describes; make the setup again`);
  }
  const texts = confTexts(real, manifest.source.path);
  for (const [file, text] of [
    [paths.emojiConf, texts.emojiConf],
    [paths.conf, texts.conf],
    [paths.systemConf, texts.systemConf],
  ]) {
    if (!trustedBytes(file, MAX_TEXT_BYTES, uid).equals(Buffer.from(text))) {
      throw new SetupError(`${file} is not the file the setup writes; make the setup again`);
    }
  }
  let facts;
  try {
    facts = statSync(manifest.source.path, { bigint: true });
  } catch (error) {
    throw new SetupError(`${manifest.source.path}, which the setup was made from, cannot be read (${error.code})`);
  }
  if (String(facts.size) !== manifest.source.size || String(facts.mtimeNs) !== manifest.source.mtimeNs) {
    throw new SetupError(`${manifest.source.path} has changed since the setup was made from it; make the setup again`);
  }
  return {
    conf: paths.conf,
    systemConf: paths.systemConf,
    noUserConfig: paths.noUserConfig,
    source: manifest.source.path,
  };
}
