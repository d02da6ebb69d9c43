import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

import { slintEnvironmentProblem } from "./slint-environment.mjs";

test("each Slint variable is taken unset, empty or valid, and refused otherwise with one line", () => {
  const cases = [
    { env: {}, problem: null },
    { env: { SLINT_BACKEND: "", SLINT_STYLE: "", SLINT_SCALE_FACTOR: "" }, problem: null },
    { env: { SLINT_BACKEND: "winit-skia-software" }, problem: null },
    { env: { SLINT_BACKEND: "winit" }, problem: null },
    { env: { SLINT_BACKEND: "winit-femtovg" }, problem: null },
    {
      env: { SLINT_BACKEND: "linuxkms" },
      problem: /^SLINT_BACKEND=linuxkms: not a value the window takes; give winit, /,
    },
    { env: { SLINT_BACKEND: "linuxkms-software" }, problem: /^SLINT_BACKEND=linuxkms-software: / },
    { env: { SLINT_BACKEND: "qt" }, problem: /^SLINT_BACKEND=qt: / },
    { env: { SLINT_STYLE: "fluent-dark" }, problem: null },
    { env: { SLINT_STYLE: "cosmic-light" }, problem: null },
    { env: { SLINT_STYLE: "qt" }, problem: /^SLINT_STYLE=qt: not a value the window takes; give fluent, material, / },
    { env: { SLINT_STYLE: "Fluent" }, problem: /^SLINT_STYLE=Fluent: / },
    { env: { SLINT_SCALE_FACTOR: "0.5" }, problem: null },
    { env: { SLINT_SCALE_FACTOR: "0.49" }, problem: /^SLINT_SCALE_FACTOR=0\.49: .*give a number from 0\.5 to 4, / },
    { env: { SLINT_SCALE_FACTOR: "1.25" }, problem: null },
    { env: { SLINT_SCALE_FACTOR: "4" }, problem: null },
    { env: { SLINT_SCALE_FACTOR: "4.000001" }, problem: /^SLINT_SCALE_FACTOR=4\.000001: / },
    { env: { SLINT_SCALE_FACTOR: "4.01" }, problem: /^SLINT_SCALE_FACTOR=4\.01: / },
    { env: { SLINT_SCALE_FACTOR: "1e40" }, problem: /^SLINT_SCALE_FACTOR=1e40: / },
    { env: { SLINT_SCALE_FACTOR: "1e308" }, problem: /^SLINT_SCALE_FACTOR=1e308: / },
    { env: { SLINT_SCALE_FACTOR: "inf" }, problem: /^SLINT_SCALE_FACTOR=inf: / },
    { env: { SLINT_SCALE_FACTOR: "0" }, problem: /^SLINT_SCALE_FACTOR=0: / },
    { env: { SLINT_SCALE_FACTOR: "-2" }, problem: /^SLINT_SCALE_FACTOR=-2: / },
    { env: { SLINT_SCALE_FACTOR: "2 " }, problem: /^SLINT_SCALE_FACTOR=2 : / },
    // The first refused variable is the one named.
    { env: { SLINT_STYLE: "qt", SLINT_BACKEND: "linuxkms" }, problem: /^SLINT_BACKEND=/ },
    // A value is shown escaped, and cut.
    { env: { SLINT_STYLE: "a\nb\u001b[2J" }, problem: /^SLINT_STYLE=a\\x0Ab\\x1B\[2J: / },
    { env: { SLINT_STYLE: "x".repeat(10_000) }, problem: new RegExp(`^SLINT_STYLE=${"x".repeat(60)}\\.\\.\\.: `) },
  ];
  for (const { env, problem } of cases) {
    const said = slintEnvironmentProblem(env);
    if (problem === null) assert.equal(said, null, JSON.stringify(env));
    else assert.match(said ?? "", problem, JSON.stringify(env));
  }
});

// Runs checkSlintEnvironment() in a Node process of its own with `env`; returns what it said and
// which Slint variables it left set.
function checkedIn(env) {
  const script = `
    import { checkSlintEnvironment } from "./lib/slint-environment.mjs";
    checkSlintEnvironment("prog");
    console.log(JSON.stringify(Object.keys(process.env).filter((name) => name.startsWith("SLINT_")).sort()));`;
  const clean = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith("SLINT_")));
  return spawnSync(process.execPath, ["--input-type=module", "-e", script], {
    cwd: new URL("..", import.meta.url),
    encoding: "utf8",
    env: { ...clean, ...env },
  });
}

test("a refused variable ends the process with status 2 and one line; an empty one is unset", () => {
  const refused = checkedIn({ SLINT_SCALE_FACTOR: "inf" });
  assert.equal(refused.status, 2);
  assert.equal(refused.stdout, "");
  assert.match(refused.stderr, /^prog: SLINT_SCALE_FACTOR=inf: [^\n]*\n$/);

  const taken = checkedIn({ SLINT_STYLE: "", SLINT_BACKEND: "", SLINT_SCALE_FACTOR: "2" });
  assert.equal(taken.status, 0, taken.stderr);
  assert.equal(taken.stderr, "");
  assert.deepEqual(JSON.parse(taken.stdout), ["SLINT_SCALE_FACTOR"]);
});
