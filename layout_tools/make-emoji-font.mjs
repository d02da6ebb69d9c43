// make-emoji-font SETUP_DIR [FONT]
//
// Makes the emoji setup (lib/emoji-setup.mjs) in SETUP_DIR from FONT, by default the colour emoji
// font that the system's fontconfig setup gives. A setup already there that passes every check
// and was made from that font is kept as it is.
//
// Run once per installation: by the dashboard package's maintainer scripts as root, into
// /var/lib/dashboard, and by the build into its own tree. The programs only read the setup.
//
// Exits 1 with one line on standard error when the font cannot be found, read or copied, or the
// folder cannot be written.

import path from "node:path";

import { SetupError, checkedSetup, makeSetup, systemEmojiFont } from "./lib/emoji-setup.mjs";

// Returns the fontconfig file of the setup in `dir` when it passes every check and was made from
// `source`; undefined when it is to be made.
function keptSetup(dir, source) {
  try {
    const setup = checkedSetup(dir);
    return setup.source === source ? setup.conf : undefined;
  } catch (error) {
    if (error instanceof SetupError) return undefined;
    throw error;
  }
}

const args = process.argv.slice(2);
if (args.length < 1 || args.length > 2) {
  console.error("usage: make-emoji-font SETUP_DIR [FONT]");
  process.exit(2);
}
const [dir, font] = args.map((arg) => path.resolve(arg));
try {
  const source = font ?? systemEmojiFont();
  if (!keptSetup(dir, source)) makeSetup(dir, source);
} catch (error) {
  if (!(error instanceof SetupError)) throw error;
  console.error(`make-emoji-font: ${error.message}`);
  process.exit(1);
}
