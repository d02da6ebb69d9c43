// prepare-emoji-font CACHE_DIR BASE_FONTS_CONF
//
// Makes the font setup that draws emoji sequences in colour, and prints the path of its
// fontconfig file, for FONTCONFIG_FILE.
//
// The layout's text engine takes each cluster of characters from the first font that maps every
// character of it. The colour emoji font does not map U+FE0F, the selector that asks for the emoji
// form, so U+2764 U+FE0F went to a black-and-white font that maps both, and U+1F6E0 U+FE0F to one
// that maps only the selector, which drew a missing-glyph box. The setup is a copy of the colour
// emoji font that maps U+FE0F to its empty zero-width joiner glyph, put ahead of every other
// fallback font in place of the original. U+FE0E, which asks for the text form, stays unmapped.
//
// The setup lives in a folder of CACHE_DIR named after what it is made from: the emoji font's
// path, size and time, the base configuration (BASE_FONTS_CONF, which the setup includes) and
// this program's format. An existing setup is used as it is; a new one is written beside its
// place and renamed into it, so runs at the same time never see half a setup. Older setups are
// removed. A BASE_FONTS_CONF that is itself a setup of CACHE_DIR is printed as it is.
//
// Exits 1 with one line on standard error when there is no colour emoji font or the folder
// cannot be written.

import { createHash } from "node:crypto";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";

import { askFontconfig } from "./lib/font-coverage.mjs";
import { withCharacterOf } from "./lib/sfnt-cmap.mjs";

// Changes whenever what this program writes changes, so that older setups are made again.
const SETUP_FORMAT = "1";
const EMOJI_FAMILY = "Noto Color Emoji";
const EMOJI_PRESENTATION_SELECTOR = 0xfe0f;
const ZERO_WIDTH_JOINER = 0x200d;
const FONT_NAME = "emoji.ttf";
const CONF_NAME = "fonts.conf";
const FOLDER_PREFIX = "emoji-";

class SetupError extends Error {}

// Returns the path of the font fontconfig gives for the colour emoji family.
function emojiFontPath() {
  let answer;
  try {
    answer = askFontconfig("%{family[0]}\n%{file}", EMOJI_FAMILY);
  } catch (error) {
    throw new SetupError(`cannot ask fontconfig for ${EMOJI_FAMILY} (${error.message.split("\n")[0]})`);
  }
  const [family, file] = answer.split("\n");
  if (family !== EMOJI_FAMILY || !file)
    throw new SetupError(`${EMOJI_FAMILY} is not installed (fonts-noto-color-emoji)`);
  return file;
}

// Returns a folder name that changes whenever the setup made from these inputs would.
function setupName(fontPath, baseConf) {
  const facts = statSync(fontPath, { bigint: true });
  const madeFrom = [SETUP_FORMAT, fontPath, facts.size, facts.mtimeNs, baseConf].join("\0");
  return FOLDER_PREFIX + createHash("sha256").update(madeFrom).digest("hex").slice(0, 16);
}

function xmlEscaped(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// Returns a fontconfig file that includes `baseConf` and puts the copy in `folder` in the place
// of `originalFont`, ahead of every fallback font.
function confText(folder, baseConf, originalFont) {
  return `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- Made by prepare-emoji-font: the fonts of ${xmlEscaped(baseConf)}, with a copy of
     ${EMOJI_FAMILY} that maps U+FE0F in place of the original, ahead of every fallback. -->
<fontconfig>
  <include ignore_missing="yes">${xmlEscaped(baseConf)}</include>
  <dir>${xmlEscaped(folder)}</dir>
  <cachedir>${xmlEscaped(path.join(folder, "cache"))}</cachedir>
  <selectfont>
    <rejectfont><glob>${xmlEscaped(originalFont)}</glob></rejectfont>
  </selectfont>
  <match target="pattern">
    <edit name="family" mode="prepend_first"><string>${EMOJI_FAMILY}</string></edit>
  </match>
</fontconfig>
`;
}

// Returns the path of the setup's fontconfig file, making the setup when it is not there.
function prepare(cacheDir, baseConf) {
  if (path.dirname(path.dirname(path.resolve(baseConf))) === cacheDir) return baseConf;
  const fontPath = emojiFontPath();
  const folder = path.join(cacheDir, setupName(fontPath, baseConf));
  const conf = path.join(folder, CONF_NAME);
  if (existsSync(conf)) return conf;
  let draft;
  try {
    mkdirSync(cacheDir, { recursive: true });
    draft = mkdtempSync(path.join(cacheDir, ".draft-"));
  } catch (error) {
    throw new SetupError(`cannot write in ${cacheDir} (${error.code})`);
  }
  try {
    let copy;
    try {
      copy = withCharacterOf(readFileSync(fontPath), EMOJI_PRESENTATION_SELECTOR, ZERO_WIDTH_JOINER);
    } catch (error) {
      throw new SetupError(`cannot copy ${fontPath}: ${error.message}`);
    }
    try {
      writeFileSync(path.join(draft, FONT_NAME), copy);
      writeFileSync(path.join(draft, CONF_NAME), confText(folder, baseConf, fontPath));
      chmodSync(draft, 0o755);
      renameSync(draft, folder);
    } catch (error) {
      // A run at the same time may have made the same setup first.
      if (!existsSync(conf)) throw new SetupError(`cannot write in ${cacheDir} (${error.code})`);
    }
  } finally {
    rmSync(draft, { recursive: true, force: true });
  }
  for (const name of readdirSync(cacheDir)) {
    if (name.startsWith(FOLDER_PREFIX) && name !== path.basename(folder)) {
      rmSync(path.join(cacheDir, name), { recursive: true, force: true });
    }
  }
  return conf;
}

const args = process.argv.slice(2);
if (args.length !== 2) {
  console.error("usage: prepare-emoji-font CACHE_DIR BASE_FONTS_CONF");
  process.exit(2);
}
try {
  console.log(prepare(path.resolve(args[0]), args[1]));
} catch (error) {
  if (!(error instanceof SetupError)) throw error;
  console.error(error.message);
  process.exit(1);
}
