// command-line PROGRAM INVOKED_AS INSTALLED PWD_HEX SAMPLE_CARDS [ARG_HEX...]
//
// Parses and checks the command line of PROGRAM (dashboard or render-dashboard), whose arguments
// are given as the hex digits of their bytes, ARG_HEX each, so that a name that is not UTF-8
// keeps its bytes. INVOKED_AS is the program as messages name it; INSTALLED is "installed" when
// it is the package's, whose man page messages may point at; PWD_HEX spells the working folder
// that relative names are taken in, SAMPLE_CARDS the cards file shown when none is given.
//
// Prints --help or --version on standard output and exits 0. A wrong command line is one line on
// standard error, and exit status 2; a cards file that cannot be shown one line, and exit
// status 1. Otherwise writes what the program runs with to descriptor 3, one NAME=VALUE a line,
// a name's VALUE as the hex digits of its bytes, and exits 0:
//   dashboard:        watch, theme, cards (a cards file or a folder), typed (it as given),
//                     events, source ("folder" or "cards"), sort;
//   render-dashboard: width, height, scale, picture_width, picture_height, theme, out, cards.

import { readFileSync, writeSync } from "node:fs";
import { fileURLToPath } from "node:url";

import {
  UsageError,
  cardsOrFolderOf,
  helpText,
  parseCommandLine,
  pictureFileOf,
  renderSize,
  shownName,
} from "./lib/options.mjs";
import { printable } from "./lib/printable.mjs";

const [program, invokedAs, installed, pwdHex, sampleCards, ...argsHex] = process.argv.slice(2);
const name = program;
const HELP_HINT =
  installed === "installed" ? `see '${invokedAs} --help' or 'man ${name}'` : `see '${invokedAs} --help'`;
const RESULTS = 3;

function fail(status, message) {
  console.error(printable(`${name}: ${message}`));
  process.exit(status);
}

// Returns the absolute name of `file` (bytes), its links and ".." left in place: the dashboard
// follows them anew each time it reads the file.
function absolute(file) {
  if (file[0] === 0x2f) return file;
  return Buffer.concat([Buffer.from(pwdHex, "hex"), Buffer.from("/"), file]);
}

// Returns what `program` runs with for the parsed command line `parsed`, as NAME=VALUE pairs.
function dashboardSettings({ values, operands }) {
  if (operands.length > 1) {
    const shown = operands.map(shownName);
    throw new UsageError(`one cards file or folder only, got ${shown[0]} and ${shown[1]}`);
  }
  const { file: typed, folder } = cardsOrFolderOf(operands[0], sampleCards, HELP_HINT);
  if (values.sort !== undefined && !folder) {
    throw new UsageError(
      `--sort orders the notes of a folder; ${shownName(typed)} is a cards file, which keeps its order`,
    );
  }
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    fail(
      1,
      `no display server: neither DISPLAY nor WAYLAND_DISPLAY is set; run it on a desktop, or on a virtual screen: 'xvfb-run ${invokedAs}'`,
    );
  }
  return {
    watch: values.watch ? "watch" : "",
    theme: values.theme ?? "",
    cards: absolute(typed),
    typed,
    events: values.events === undefined ? "" : Buffer.from(values.events),
    source: folder ? "folder" : "cards",
    sort: values.sort ?? "modified",
  };
}

function renderSettings({ values, operands }) {
  const size = renderSize(values.size, values.scale);
  if (operands.length < 1 || operands.length > 2) {
    throw new UsageError("give the picture to write and, if not the sample cards, the cards file");
  }
  return {
    width: size.width,
    height: size.height,
    scale: size.scale,
    picture_width: size.pictureWidth,
    picture_height: size.pictureHeight,
    theme: values.theme ?? "",
    out: pictureFileOf(operands[0]),
    cards: operands[1] ?? Buffer.from(sampleCards),
  };
}

const SETTINGS = { dashboard: dashboardSettings, "render-dashboard": renderSettings };

try {
  const parsed = parseCommandLine(
    program,
    argsHex.map((hex) => Buffer.from(hex, "hex")),
  );
  if (parsed.help) {
    console.log(helpText(program, invokedAs));
  } else if (parsed.version) {
    const version = readFileSync(fileURLToPath(new URL("../VERSION", import.meta.url)), "utf8").trim();
    console.log(`${name} ${version}`);
  } else {
    const lines = Object.entries(SETTINGS[program](parsed)).map(
      ([key, value]) => `${key}=${Buffer.from(typeof value === "number" ? String(value) : value).toString("hex")}\n`,
    );
    writeSync(RESULTS, lines.join(""));
  }
} catch (error) {
  if (error instanceof UsageError) fail(2, `${error.message}; ${HELP_HINT}`);
  fail(1, error.message);
}
