import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

import { droppedSlintVariables, slintEnvironmentProblem } from "./slint-environment.mjs";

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
    // The runtime divides by it: anything that reads as 0 aborts it.
    { env: { SLINT_SLOW_ANIMATIONS: "1" }, problem: null },
    { env: { SLINT_SLOW_ANIMATIONS: "10" }, problem: null },
    { env: { SLINT_SLOW_ANIMATIONS: "0" }, problem: /^SLINT_SLOW_ANIMATIONS=0: .*give a whole number from 1 / },
    { env: { SLINT_SLOW_ANIMATIONS: "000" }, problem: /^SLINT_SLOW_ANIMATIONS=000: / },
    { env: { SLINT_SLOW_ANIMATIONS: "+0" }, problem: /^SLINT_SLOW_ANIMATIONS=\+0: / },
    { env: { SLINT_SLOW_ANIMATIONS: "0.5" }, problem: /^SLINT_SLOW_ANIMATIONS=0\.5: / },
    { env: { SLINT_SLOW_ANIMATIONS: "-1" }, problem: /^SLINT_SLOW_ANIMATIONS=-1: / },
    { env: { SLINT_SLOW_ANIMATIONS: "slow" }, problem: /^SLINT_SLOW_ANIMATIONS=slow: / },
    // Nineteen digits stay within the 64 bits it is read into; twenty may not.
    { env: { SLINT_SLOW_ANIMATIONS: "9".repeat(19) }, problem: null },
    { env: { SLINT_SLOW_ANIMATIONS: `1${"0".repeat(19)}` }, problem: /^SLINT_SLOW_ANIMATIONS=10{19}: / },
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

test("a compiler switch the layout cannot be compiled with is dropped with one warning line", () => {
  // [environment, the variables warned of]
  const cases = [
    [{}, []],
    [{ SLINT_INLINING: "true" }, []],
    [{ SLINT_INLINING: "", SLINT_EMBED_RESOURCES: "" }, []],
    [{ SLINT_INLINING: "false" }, ["SLINT_INLINING=false"]],
    [{ SLINT_INLINING: "0" }, ["SLINT_INLINING=0"]],
    [{ SLINT_EMBED_RESOURCES: "true" }, ["SLINT_EMBED_RESOURCES=true"]],
    [{ SLINT_EMBED_RESOURCES: "1", SLINT_INLINING: "1" }, ["SLINT_EMBED_RESOURCES=1", "SLINT_INLINING=1"]],
    [{ SLINT_INLINING: `a\n${"x".repeat(100)}` }, [`SLINT_INLINING=a\\x0A${"x".repeat(58)}...`]],
  ];
  for (const [env, warned] of cases) {
    const lines = droppedSlintVariables(env);
    assert.deepEqual(
      lines.map(
        (line) => line.match(/^warning: (.*): ignored, as it applies only to a layout built ahead of time$/)?.[1],
      ),
      warned,
      JSON.stringify(lines),
    );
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

  const dropped = checkedIn({ SLINT_EMBED_RESOURCES: "1", SLINT_INLINING: "true", SLINT_SLOW_ANIMATIONS: "3" });
  assert.equal(dropped.status, 0, dropped.stderr);
  assert.match(dropped.stderr, /^prog: warning: SLINT_EMBED_RESOURCES=1: ignored, [^\n]*\n$/);
  assert.deepEqual(JSON.parse(dropped.stdout), ["SLINT_INLINING", "SLINT_SLOW_ANIMATIONS"]);

  // A refusal comes before any warning: the one line is the refusal.
  const both = checkedIn({ SLINT_EMBED_RESOURCES: "1", SLINT_SLOW_ANIMATIONS: "0" });
  assert.equal(both.status, 2);
  assert.match(both.stderr, /^prog: SLINT_SLOW_ANIMATIONS=0: [^\n]*\n$/);
});
