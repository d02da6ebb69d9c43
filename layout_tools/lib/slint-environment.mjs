// The Slint runtime's own environment variables, checked before the runtime reads them: a value
// it would abort on (a Rust panic), or misread as a compile error, is refused with one line, or,
// for a switch whose default serves, dropped with one warning line.

import { printable } from "./printable.mjs";

// The renderers of the desktop backend, the one a window on DISPLAY or WAYLAND_DISPLAY runs on.
// The framebuffer backend (linuxkms) aborts where a desktop runs, and Qt is not in the runtime.
const BACKENDS = [
  "winit",
  ...["software", "skia", "skia-software", "skia-opengl", "skia-vulkan", "femtovg", "femtovg-wgpu"].map(
    (renderer) => `winit-${renderer}`,
  ),
];
// The styles of the runtime's widgets; "qt" aborts (the runtime has no Qt), "native" is fluent here.
const STYLES = [
  "native",
  ...["fluent", "material", "cupertino", "cosmic"].flatMap((style) => [style, `${style}-light`, `${style}-dark`]),
];
// The scale factors the layout is drawn at: its own size at 0.5 still holds its text.
const SCALE_FACTOR = { low: 0.5, high: 4 };
// How many times slower animations run: the runtime divides by it, and a 0 aborts it. It reads a
// whole number of 64 bits, so twenty digits could reach past one.
const SLOWEST_ANIMATIONS_DIGITS = 19;

// What each variable takes: `valid(value)`, and the end of the line that refuses another value.
const VARIABLES = {
  SLINT_BACKEND: {
    valid: (value) => BACKENDS.includes(value),
    takes: `give ${BACKENDS.join(", ")}, or unset it`,
  },
  SLINT_STYLE: {
    valid: (value) => STYLES.includes(value),
    takes: "give fluent, material, cupertino or cosmic, each also with -light or -dark, or unset it",
  },
  SLINT_SCALE_FACTOR: {
    valid: (value) =>
      /^\d{1,3}(\.\d{1,6})?$/.test(value) && Number(value) >= SCALE_FACTOR.low && Number(value) <= SCALE_FACTOR.high,
    takes: `give a number from ${SCALE_FACTOR.low} to ${SCALE_FACTOR.high}, e.g. 2 or 1.25, or unset it`,
  },
  SLINT_SLOW_ANIMATIONS: {
    valid: (value) => new RegExp(`^[0-9]{1,${SLOWEST_ANIMATIONS_DIGITS}}$`).test(value) && !/^0+$/.test(value),
    takes: "give a whole number from 1 (animations at their own pace) up, e.g. 10, or unset it",
  },
};
// The compiler's switches for a layout built ahead of time, which the runtime's compiler aborts
// on when it compiles the layout as the program starts: any value but the one that each lists.
// Their defaults serve, so such a value is dropped with a warning rather than refused.
const DROPPED = {
  SLINT_EMBED_RESOURCES: { kept: [] },
  SLINT_INLINING: { kept: ["true"] },
};
// How much of a refused value the line shows.
const SHOWN_VALUE_CHARS = 60;

// Returns the line (without the program's name) that refuses the first of the Slint variables
// set in `env` to a value the runtime cannot take, or null when each is unset, empty or valid.
export function slintEnvironmentProblem(env) {
  for (const [name, { valid, takes }] of Object.entries(VARIABLES)) {
    const value = env[name];
    if (value === undefined || value === "" || valid(value)) continue;
    return printable(`${name}=${shownValue(value)}: not a value the window takes; ${takes}`);
  }
  return null;
}

// Returns the lines (without the program's name) that warn of each compiler switch set in `env`
// to a value the layout cannot be compiled with at run time, which is then to be dropped.
export function droppedSlintVariables(env) {
  return Object.entries(DROPPED)
    .filter(([name, { kept }]) => env[name] !== undefined && env[name] !== "" && !kept.includes(env[name]))
    .map(([name]) =>
      printable(
        `warning: ${name}=${shownValue(env[name])}: ignored, as it applies only to a layout built ahead of time`,
      ),
    );
}

// Returns `value` as a line shows it: cut after SHOWN_VALUE_CHARS characters.
function shownValue(value) {
  return value.length > SHOWN_VALUE_CHARS ? `${value.slice(0, SHOWN_VALUE_CHARS)}...` : value;
}

// Holds `env` (the process's own) to the Slint variables' rules before the runtime reads it: an
// empty one is unset, as if it were not there (an empty SLINT_STYLE names no style at all); a
// compiler switch the layout cannot be compiled with is unset after one warning line; and an
// invalid value of any other ends the process with exit status 2 and one line naming `program`
// and it.
export function checkSlintEnvironment(program, env = process.env) {
  const problem = slintEnvironmentProblem(env);
  if (problem !== null) {
    console.error(`${program}: ${problem}`);
    process.exit(2);
  }
  for (const line of droppedSlintVariables(env)) console.error(`${program}: ${line}`);
  for (const name of Object.keys(VARIABLES)) if (env[name] === "") delete env[name];
  for (const [name, { kept }] of Object.entries(DROPPED)) {
    if (env[name] !== undefined && !kept.includes(env[name])) delete env[name];
  }
}
