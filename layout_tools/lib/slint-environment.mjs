// The Slint runtime's own environment variables, checked before the runtime reads them: a value
// it would abort on (a Rust panic), or misread as a compile error, is refused with one line.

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
};
// How much of a refused value the line shows.
const SHOWN_VALUE_CHARS = 60;

// Returns the line (without the program's name) that refuses the first of the Slint variables
// set in `env` to a value the runtime cannot take, or null when each is unset, empty or valid.
export function slintEnvironmentProblem(env) {
  for (const [name, { valid, takes }] of Object.entries(VARIABLES)) {
    const value = env[name];
    if (value === undefined || value === "" || valid(value)) continue;
    const shown = value.length > SHOWN_VALUE_CHARS ? `${value.slice(0, SHOWN_VALUE_CHARS)}...` : value;
    return printable(`${name}=${shown}: not a value the window takes; ${takes}`);
  }
  return null;
}

// Holds `env` (the process's own) to the Slint variables' rules before the runtime reads it: an
// empty one is unset, as if it were not there (an empty SLINT_STYLE names no style at all), and
// an invalid one ends the process with exit status 2 and one line naming `program` and it.
export function checkSlintEnvironment(program, env = process.env) {
  const problem = slintEnvironmentProblem(env);
  if (problem !== null) {
    console.error(`${program}: ${problem}`);
    process.exit(2);
  }
  for (const name of Object.keys(VARIABLES)) if (env[name] === "") delete env[name];
}
