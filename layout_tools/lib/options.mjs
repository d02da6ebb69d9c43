// The command lines of dashboard and render-dashboard, parsed once, by util.parseArgs, and
// checked: both take the same forms (--theme dark and --theme=dark, -- before a name that starts
// with "-"), and a name is used byte for byte, UTF-8 or not.

import { isUtf8 } from "node:buffer";
import { statSync } from "node:fs";
import { parseArgs } from "node:util";

import { escapedBytes } from "./printable.mjs";
import { THEMES } from "./theme.mjs";

// The window sizes the layout is drawn at: by default its own size, at least its own minimum, and
// at most a 4K screen. The command line is checked before any screen is there to compile the
// layout on, so its sizes are written here too; a test holds them to the compiled layout's.
export const RENDER_SIZES = {
  width: 960,
  height: 800,
  minWidth: 480,
  minHeight: 360,
  maxWidth: 3840,
  maxHeight: 2160,
};

// A wrong command line: its message is one line, and the program exits 2.
export class UsageError extends Error {}

// Returns the text of a name given as `bytes`: as it is when it is UTF-8, else with its other
// bytes escaped ("\xFF"), so that a message stays one line.
export function shownName(bytes) {
  return isUtf8(bytes) ? bytes.toString() : escapedBytes(bytes);
}

// Each program's options: their parseArgs settings, the value each names in the usage, and what
// the usage says of them. The order is the usage's and the man page's.
const THEME_HELP = "the theme (default: the style's colour scheme, SLINT_STYLE=fluent-dark say)";
const COMMON = {
  help: { type: "boolean", short: "h", help: "show this and exit" },
  version: { type: "boolean", help: "show the version and exit" },
};
export const PROGRAMS = {
  dashboard: {
    operands: "[CARDS.json|FOLDER]",
    summary:
      "Opens the dashboard window with the cards of CARDS.json, or a card for each Markdown note of FOLDER (default: the sample cards).",
    options: {
      watch: {
        type: "boolean",
        help: "refresh whenever CARDS.json changes, or a note of FOLDER",
      },
      sort: {
        type: "string",
        value: "modified|title|path",
        help: "the order of the notes of FOLDER (default: modified, the newest first)",
      },
      events: {
        type: "string",
        value: "FILE",
        help: "append each event (a click, a selection, a refresh) to FILE, one a line",
      },
      theme: { type: "string", value: "light|dark", help: THEME_HELP },
      ...COMMON,
    },
    footer: [
      "",
      "In the window: click a card to select it; the arrow keys, Page Up, Page Down, Home and End",
      "move the selection; Enter shows the selected card's details, where the arrow keys, Page Up,",
      "Page Down, Home and End scroll; Escape closes them or clears the selection; Tab and",
      "Shift+Tab move between the cards and the header; / or Ctrl+F types in the filter, which",
      "shows only the cards whose title or preview holds its text, and Escape there clears it;",
      "Ctrl+Enter or a double-click opens the selected note of FOLDER in the desktop's default",
      "application (xdg-open); F5, Ctrl+R or the Refresh button read CARDS.json or FOLDER again;",
      "Ctrl+Q or Ctrl+W close the window.",
      "",
      "Environment: DISPLAY or WAYLAND_DISPLAY, the display to open the window on; LANGUAGE,",
      "LC_ALL, LC_MESSAGES and LANG, the language; SLINT_STYLE, SLINT_SCALE_FACTOR and",
      "SLINT_BACKEND, Slint's style, scale and renderer; CARD_PREVIEWS, the card_previews program;",
      "EMOJI_FONT_DIR, the emoji setup that draws emoji sequences in colour; FONTCONFIG_FILE, a",
      "fontconfig setup of your own, used instead of the emoji setup.",
    ],
  },
  "render-dashboard": {
    operands: "OUT.png [CARDS.json|FOLDER]",
    summary:
      "Renders the dashboard with the cards of CARDS.json, or the notes of FOLDER (default: the sample cards), as OUT.png.",
    options: {
      size: {
        type: "string",
        value: "WIDTHxHEIGHT",
        help: `the window's size in pixels, from ${RENDER_SIZES.minWidth}x${RENDER_SIZES.minHeight} to ${RENDER_SIZES.maxWidth}x${RENDER_SIZES.maxHeight} (default: ${RENDER_SIZES.width}x${RENDER_SIZES.height})`,
      },
      scale: {
        type: "string",
        value: "F",
        help: `draw it F times larger, F from 1 to 4 in steps of 0.01 (default: 1), within ${RENDER_SIZES.maxWidth}x${RENDER_SIZES.maxHeight}`,
      },
      theme: { type: "string", value: "light|dark", help: THEME_HELP },
      ...COMMON,
    },
    footer: [
      "",
      "Environment: LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the language; SLINT_STYLE, Slint's",
      "style; CARD_PREVIEWS, the card_previews program; XVFB, the virtual X server (default:",
      "Xvfb); TMPDIR, where the render keeps its scratch files; EMOJI_FONT_DIR, the emoji setup",
      "that draws emoji sequences in colour; FONTCONFIG_FILE, a fontconfig setup of your own, used",
      "instead of the emoji setup.",
    ],
  },
};

// Returns the usage line of `program`, as `invokedAs` names it.
export function usageLine(program, invokedAs) {
  const { options, operands } = PROGRAMS[program];
  const shown = Object.entries(options)
    .filter(([name]) => !(name in COMMON))
    .map(([name, option]) => `[--${name}${option.value ? ` ${option.value}` : ""}]`);
  return `usage: ${invokedAs} ${shown.join(" ")} [--] ${operands}`;
}

// Returns the whole --help text of `program`, as `invokedAs` names it.
export function helpText(program, invokedAs) {
  const { options, summary, footer } = PROGRAMS[program];
  const names = Object.entries(options).map(([name, option]) => [
    `${option.short ? `-${option.short}, ` : ""}--${name}${option.value ? ` ${option.value}` : ""}`,
    option.help,
  ]);
  const width = Math.max(...names.map(([shown]) => shown.length)) + 2;
  return [
    usageLine(program, invokedAs),
    "",
    summary,
    ...names.map(([shown, help]) => `  ${shown.padEnd(width)}${help}`),
    ...footer,
  ].join("\n");
}

// Returns `args` (each the bytes of one argument) parsed as the command line of `program`:
// { help } or { version } when it asks for them, else { values, operands } with each option's
// value as text and each operand as its bytes. Throws a UsageError saying what is wrong.
export function parseCommandLine(program, args) {
  const { options } = PROGRAMS[program];
  // Each byte a character, so that the parser keeps every byte of a name.
  const asText = args.map((bytes) => bytes.toString("latin1"));
  let parsed;
  try {
    parsed = parseArgs({
      args: asText,
      options: Object.fromEntries(
        Object.entries(options).map(([name, { type, short }]) => [name, short ? { type, short } : { type }]),
      ),
      allowPositionals: true,
      strict: true,
    });
  } catch (error) {
    throw new UsageError(parseFailure(error, asText, options));
  }
  if (parsed.values.help) return { help: true };
  if (parsed.values.version) return { version: true };
  const values = Object.fromEntries(
    Object.entries(parsed.values).map(([name, value]) => [
      name,
      typeof value === "string" ? shownName(Buffer.from(value, "latin1")) : value,
    ]),
  );
  if (values.theme !== undefined && !THEMES.includes(values.theme)) {
    throw new UsageError(`--theme ${values.theme}: give light or dark`);
  }
  if (values.sort !== undefined && !NOTE_ORDERS.includes(values.sort)) {
    throw new UsageError(`--sort ${values.sort}: give modified, title or path`);
  }
  return { values, operands: parsed.positionals.map((text) => Buffer.from(text, "latin1")) };
}

// Returns what a parseArgs failure `error` says, in the words of the program's other messages.
function parseFailure(error, args, options) {
  const option = /'(-[^' ]*)/.exec(error.message)?.[1] ?? "";
  const name = option.replace(/^-+/, "").replace(/=.*$/, "");
  const known = options[name] ?? Object.values(options).find((o) => o.short === name);
  if (error.code === "ERR_PARSE_ARGS_UNKNOWN_OPTION") {
    return `unknown option ${shownName(Buffer.from(option, "latin1"))}; to name a file that starts with '-', put -- before it`;
  }
  if (known?.type === "string") return `--${name} needs a value: ${known.value.replace("|", " or ")}`;
  if (known?.type === "boolean") return `--${name} takes no value`;
  return error.message;
}

// The orders the notes of a folder can be shown in.
export const NOTE_ORDERS = ["modified", "title", "path"];

// Returns { file, folder } for `operand`, a cards file or a folder of notes (the sample cards
// when it is left out): `folder` says which it is. Throws an Error saying what is wrong.
export function cardsOrFolderOf(operand, sampleCards, hint) {
  const file = operand ?? Buffer.from(sampleCards);
  const shown = shownName(file);
  let status;
  try {
    status = statSync(file);
  } catch {
    throw new Error(`${shown}: no such file or folder; give a cards file or a folder of notes (${hint})`);
  }
  if (status.isDirectory()) return { file, folder: true };
  if (!status.isFile()) {
    throw new Error(`${shown} is not a regular file; give a cards file or a folder of notes (${hint})`);
  }
  return { file, folder: false };
}

// Returns the picture's size for --size `size` and --scale `scale` (defaults when undefined):
// { width, height, scale, pictureWidth, pictureHeight }. Throws a UsageError when either is not
// a number the render takes, or the picture would be larger than the largest window.
export function renderSize(size = `${RENDER_SIZES.width}x${RENDER_SIZES.height}`, scale = "1") {
  const { minWidth, minHeight, maxWidth, maxHeight } = RENDER_SIZES;
  const sized = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(size);
  if (!sized) throw new UsageError(`--size ${size}: give it as WIDTHxHEIGHT in decimal pixels, e.g. 960x800`);
  const [width, height] = [Number(sized[1]), Number(sized[2])];
  if (width < minWidth || height < minHeight || width > maxWidth || height > maxHeight) {
    throw new UsageError(
      `--size ${size}: the window must be from ${minWidth}x${minHeight} to ${maxWidth}x${maxHeight} pixels`,
    );
  }
  const scaled = /^([1-4])(?:\.([0-9]{1,2}))?$/.exec(scale);
  const hundredths = scaled ? Number(scaled[1]) * 100 + Number((scaled[2] ?? "0").padEnd(2, "0")) : NaN;
  if (!(hundredths <= 400)) {
    throw new UsageError(`--scale ${scale}: give a number from 1 to 4 with at most two decimals, e.g. 2 or 1.25`);
  }
  const pictureWidth = Math.floor((width * hundredths + 50) / 100);
  const pictureHeight = Math.floor((height * hundredths + 50) / 100);
  if (pictureWidth > maxWidth || pictureHeight > maxHeight) {
    throw new UsageError(
      `--size ${size} at --scale ${scale} makes a picture of ${pictureWidth}x${pictureHeight}, larger than ${maxWidth}x${maxHeight}; give a smaller size or scale`,
    );
  }
  return { width, height, scale, pictureWidth, pictureHeight };
}

// Returns the picture `operand` after checking its name: it must end in .png, and not in "/".
// Throws a UsageError saying what is wrong.
export function pictureFileOf(operand) {
  const shown = shownName(operand);
  if (shown.endsWith("/")) {
    throw new UsageError(`${shown} ends in '/', so it names a folder; give the picture's file name, ending in .png`);
  }
  if (!shown.toLowerCase().endsWith(".png")) {
    throw new UsageError(
      `${shown} does not end in .png: the picture is written as PNG, so give it a name that ends in .png`,
    );
  }
  return operand;
}
