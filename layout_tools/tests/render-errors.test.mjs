// The render command against hostile input: bad cards files and images, command lines, output
// paths that are links, FIFOs or devices, a missing folder or scratch folder, and a machine
// without a display server. Every case runs the command bounded in time and memory, and states
// the exit status and the first words of the one line it prints: a hang or a runaway read
// breaks the bounds and fails the case.

import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { PNG } from "pngjs";

import { readPicture } from "../lib/picture.mjs";
import { CARD_PREVIEWS, RENDER, TIMED_OUT, lines, runRender, scratchDir } from "./helpers.mjs";

const GOOD_CARDS = '{"cards": [{"title": "t", "image": null, "notes": []}]}';
// Long enough for the render command's own wait for a display server, and then some.
const DISPLAY_LIMIT_SECONDS = 30;
// Far above what a render takes (under 1 GiB of address space), far below what decoding a
// device or a 20000 x 20000 image would.
const MEMORY_LIMIT_BYTES = 2 * 1024 ** 3;
const SAMPLE_IMAGE = path.resolve(import.meta.dirname, "../../crates/app/ui/samples/images/harbour.png");

// A sanitizer build of card_previews reserves terabytes of address space up front; there the
// sanitizer runtime bounds its memory instead, and the rest of the render goes unbounded.
const SANITIZED = process.env.CARD_PREVIEWS_SANITIZED === "1";
const BOUNDED_RENDER = SANITIZED ? [RENDER] : ["prlimit", `--as=${MEMORY_LIMIT_BYTES}`, "--", RENDER];
const BOUNDED_ENV = SANITIZED
  ? {
      ASAN_OPTIONS: [process.env.ASAN_OPTIONS, "max_allocation_size_mb=256:hard_rss_limit_mb=1024"]
        .filter(Boolean)
        .join(":"),
    }
  : {};

// Runs the render command with `args` under the memory bound and a time bound.
function runBounded(args, env = {}, limitSeconds = undefined) {
  return runRender(args, { ...BOUNDED_ENV, ...env }, limitSeconds, { command: BOUNDED_RENDER });
}

// Starts the render command with `args` and extra `env`, bounded in time, beside others; resolves
// to { status, stdout, stderr } once it ends, stdout left empty.
function renderAtOnce(args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn("timeout", ["60", RENDER, ...args], { env: { ...process.env, CARD_PREVIEWS, ...env } });
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    child.on("close", (status) => resolve({ status, stdout: "", stderr }));
  });
}

// Returns `name` as a file name: its letters and digits, joined by dashes.
function slug(name) {
  return name.replace(/[^\p{L}\p{N}]+/gu, "-");
}

// Asserts that `run` ended with `status` and printed one line on standard error starting with
// `start` (a string, or a RegExp to match), or nothing when `start` is null.
function assertOutcome(run, status, start) {
  assert.notEqual(run.status, TIMED_OUT, "the render hung");
  assert.equal(run.status, status, run.stderr);
  const printed = lines(run.stderr);
  if (start === null) {
    assert.deepEqual(printed, []);
    return;
  }
  assert.equal(printed.length, 1, `not one line:\n${run.stderr}`);
  if (start instanceof RegExp) assert.match(printed[0], start);
  else assert.ok(printed[0].startsWith(start), `${printed[0]}\ndoes not start with\n${start}`);
}

test("a bad cards file gets one line naming the file and the problem", async (t) => {
  const dir = scratchDir(t);
  const cases = [
    {
      name: "not JSON",
      make: (cards) => writeFileSync(cards, '{"cards": ['),
      line: (cards) => `card_previews: ${cards}: not valid JSON: parse error at line 1, column 12`,
    },
    {
      name: "card without notes",
      make: (cards) => writeFileSync(cards, '{"cards": [{"title": "t", "image": null}]}'),
      line: (cards) => `card_previews: ${cards}: cards[0]: no "notes" field; add it, a list of notes`,
    },
    {
      name: "misspelt field",
      make: (cards) =>
        writeFileSync(cards, '{"cards": [{"title": "t", "image": null, "notes": [], "Selection": "None"}]}'),
      line: (cards) => `card_previews: ${cards}: cards[0]: unknown field "Selection"`,
    },
    { name: "no such file", make: () => {}, line: (cards) => `card_previews: ${cards}: cannot be opened` },
    {
      name: "link to /dev/zero",
      make: (cards) => symlinkSync("/dev/zero", cards),
      line: (cards) => `card_previews: ${cards}: is a character device, not a regular file`,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const cards = path.join(dir, `${slug(c.name)}.json`);
      c.make(cards);
      const out = path.join(dir, "out.png");

      assertOutcome(runBounded([out, cards]), 1, c.line(cards));
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
});

test("a bad image is one card's problem: a warning, and the picture all the same", async (t) => {
  const dir = scratchDir(t);
  const sample = readFileSync(SAMPLE_IMAGE);
  const cases = [
    { name: "link to /dev/zero", make: (image) => symlinkSync("/dev/zero", image), problem: "is a character device" },
    { name: "missing", make: () => {}, problem: "cannot be opened: No such file or directory" },
    { name: "folder", make: (image) => mkdirSync(image), problem: "is a directory" },
    {
      name: "20000 x 20000 pixels",
      make: (image) => {
        const header = Buffer.from(sample.subarray(0, 33));
        header.writeUInt32BE(20000, 16);
        header.writeUInt32BE(20000, 20);
        writeFileSync(image, header);
      },
      problem: "declares 20000x20000 pixels",
    },
    {
      // The header is whole, so only decoding finds the damage.
      name: "cut short after its header",
      make: (image) => writeFileSync(image, sample.subarray(0, 100)),
      from: "render",
      problem: "cannot be shown (is a damaged PNG image",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const folder = path.join(dir, slug(c.name));
      mkdirSync(folder);
      c.make(path.join(folder, "image.png"));
      const cards = path.join(folder, "cards.json");
      writeFileSync(
        cards,
        JSON.stringify({
          cards: [
            { title: "Bad\nimage", image: "image.png", notes: [{ body: "x" }] },
            { title: "Good", image: SAMPLE_IMAGE, notes: [{ body: "y" }] },
          ],
        }),
      );
      const out = path.join(folder, "out.png");

      const from = c.from === "render" ? "render" : "card_previews";
      assertOutcome(
        runBounded([out, cards]),
        0,
        `${from}: warning: ${cards}: cards[0] "Bad\\x0Aimage": image "image.png" ${c.problem}`,
      );
      assert.equal(readPicture(out).width, 960);
    });
  }
});

test("the renderer's messages are all out before the render exits", (t) => {
  const dir = scratchDir(t);
  writeFileSync(path.join(dir, "image.png"), readFileSync(SAMPLE_IMAGE).subarray(0, 100));
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, JSON.stringify({ cards: [{ title: "Cut", image: "image.png", notes: [{ body: "x" }] }] }));
  // A filter of the renderer's messages that takes its time: a line it passed on after the render
  // exited would miss the file, which is read the moment the render exits.
  const bin = path.join(dir, "bin");
  mkdirSync(bin);
  const grep = execFileSync("sh", ["-c", "command -v grep"], { encoding: "utf8" }).trim();
  writeFileSync(path.join(bin, "grep"), `#!/bin/sh\nsleep 1\nexec ${grep} "$@"\n`);
  chmodSync(path.join(bin, "grep"), 0o755);
  const run = runRender(
    [
      "-c",
      '"$0" "$@" 2>"$MESSAGES"; status=$?; cat "$MESSAGES"; exit "$status"',
      RENDER,
      path.join(dir, "out.png"),
      cards,
    ],
    { PATH: `${bin}:${process.env.PATH}`, MESSAGES: path.join(dir, "messages") },
    undefined,
    { command: ["sh"] },
  );
  assert.equal(run.status, 0, run.stdout);
  assert.match(run.stdout, /^render: warning: .*cards\[0\] "Cut": image "image\.png" cannot be shown/);
});

test("three hundred cards sharing one 2000 x 2000 image render within the memory bound", (t) => {
  const dir = scratchDir(t);
  const image = new PNG({ width: 2000, height: 2000 });
  image.data.fill(0x80);
  writeFileSync(path.join(dir, "shared.png"), PNG.sync.write(image));
  symlinkSync("shared.png", path.join(dir, "alias.png"));
  const cards = Array.from({ length: 300 }, (_, i) => ({
    title: `Card ${i}`,
    image: i % 2 === 0 ? "shared.png" : "alias.png",
    notes: [{ body: "x" }],
  }));
  writeFileSync(path.join(dir, "cards.json"), JSON.stringify({ cards }));
  const out = path.join(dir, "out.png");

  assertOutcome(runBounded([out, path.join(dir, "cards.json")]), 0, null);
  assert.equal(readPicture(out).width, 960);
});

// The layout makes only the rows in view and the render hands it the cards through a model, so
// each card costs its row's data alone: about 3 KB, 300 MB resident for these. Laying out every
// card took 90 KB a card, over 8 GB for these.
test("a hundred thousand cards render within the memory bound", (t) => {
  const dir = scratchDir(t);
  const cards = Array.from({ length: 100_000 }, (_, i) => ({
    title: `Card ${i}`,
    image: null,
    notes: [{ body: `Note ${i} on the harbour survey` }],
  }));
  writeFileSync(path.join(dir, "cards.json"), JSON.stringify({ cards }));
  const out = path.join(dir, "out.png");

  assertOutcome(runBounded([out, path.join(dir, "cards.json")]), 0, null);
  assert.equal(readPicture(out).width, 960);
});

test("the command line: help, sizes, options and path arguments", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const usage =
    /^usage: \S*render-dashboard \[--size WIDTHxHEIGHT\] \[--scale F\] \[--theme light\|dark\] \[--\] OUT\.png \[CARDS\.json\]$/;
  const outside = "the window must be from 480x360 to 3840x2160 pixels";
  const notDecimal = "give it as WIDTHxHEIGHT in decimal pixels";
  const badScale = "give a number from 1 to 4 with at most two decimals";
  const cases = [
    { name: "--help", args: ["--help"], status: 0, stdout: usage },
    { name: "-h", args: ["-h", "out.png"], status: 0, stdout: usage },
    { name: "no arguments", args: [], status: 2, line: "render-dashboard: give the picture to write" },
    {
      name: "unknown option",
      args: ["--sizes", "960x800", "out.png"],
      status: 2,
      line: "render-dashboard: unknown option --sizes",
    },
    { name: "--size without a value", args: ["--size"], status: 2, line: "render-dashboard: --size needs a value" },
    {
      name: "--scale without a value",
      args: ["out.png", "--scale"],
      status: 2,
      line: "render-dashboard: --scale needs a value",
    },
    {
      name: "at one and a half times",
      args: ["--scale", "1.5", "scaled.png", cards],
      status: 0,
      picture: ["scaled.png", 1440, 1200],
    },
    {
      name: "a scale under 1",
      args: ["--scale", "0.99", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 0.99: ${badScale}`,
    },
    {
      name: "a scale over 4",
      args: ["--scale=4.01", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 4.01: ${badScale}`,
    },
    {
      name: "three decimals",
      args: ["--scale", "1.125", "out.png"],
      status: 2,
      line: `render-dashboard: --scale 1.125: ${badScale}`,
    },
    {
      name: "4K at scale 4",
      args: ["--size", "960x540", "--scale", "4", "4k.png", cards],
      status: 0,
      picture: ["4k.png", 3840, 2160],
    },
    {
      name: "one pixel past 4K at scale 4",
      args: ["--size", "961x540", "--scale", "4", "out.png", cards],
      status: 2,
      line: "render-dashboard: --size 961x540 at --scale 4 makes a picture of 3844x2160, larger than 3840x2160",
    },
    {
      name: "--theme without a value",
      args: ["out.png", "--theme"],
      status: 2,
      line: "render-dashboard: --theme needs a value: light or dark",
    },
    {
      name: "an unknown theme",
      args: ["--theme", "sepia", "out.png"],
      status: 2,
      line: "render-dashboard: --theme sepia: give light or dark",
    },
    {
      name: "a theme in another case",
      args: ["--theme=Dark", "out.png"],
      status: 2,
      line: "render-dashboard: --theme Dark: give light or dark",
    },
    {
      name: "at the minimum size",
      args: ["--size", "480x360", "min.png", cards],
      status: 0,
      picture: ["min.png", 480, 360],
    },
    {
      name: "one pixel narrower",
      args: ["--size", "479x360", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 479x360: ${outside}`,
    },
    {
      name: "one pixel lower",
      args: ["--size=480x359", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 480x359: ${outside}`,
    },
    {
      name: "one pixel wider than 4K",
      args: ["--size", "3841x2160", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 3841x2160: ${outside}`,
    },
    {
      name: "one pixel higher than 4K",
      args: ["--size", "3840x2161", "out.png", cards],
      status: 2,
      line: `render-dashboard: --size 3840x2161: ${outside}`,
    },
    {
      name: "leading zero",
      args: ["--size", "0960x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size 0960x800: ${notDecimal}`,
    },
    {
      name: "overflowing number",
      args: ["--size", "99999999999999999999x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size 99999999999999999999x800: ${notDecimal}`,
    },
    {
      name: "negative",
      args: ["--size=-960x800", "out.png"],
      status: 2,
      line: `render-dashboard: --size -960x800: ${notDecimal}`,
    },
    // A value that starts with '-' reads as the next option unless it is given with '='.
    {
      name: "negative, not given with =",
      args: ["--size", "-960x800", "out.png"],
      status: 2,
      line: "render-dashboard: --size needs a value: WIDTHxHEIGHT",
    },
    // The picture's name is not taken for a theme, nor a file's for a folder.
    {
      name: "--theme before the picture, without a theme",
      args: ["--theme", "a.png"],
      status: 2,
      line: "render-dashboard: --theme a.png: give light or dark",
    },
    {
      name: "a picture name that ends in '/'",
      args: [`${cards}/`],
      status: 2,
      line: `render-dashboard: ${cards}/ ends in '/', so it names a folder`,
    },
    { name: "--theme=dark", args: ["--theme=dark", "dark.png", cards], status: 0, picture: ["dark.png", 960, 800] },
    {
      name: "line break in the size",
      args: ["--size", "960x800\n", "out.png"],
      status: 2,
      line: `render-dashboard: --size 960x800\\x0A: ${notDecimal}`,
    },
    { name: "picture named like an option", args: ["--", "-h.png", cards], status: 0, picture: ["-h.png", 960, 800] },
    {
      name: "too many paths",
      args: ["a.png", cards, "b"],
      status: 2,
      line: "render-dashboard: give the picture to write",
    },
    {
      name: "not a size",
      args: ["--size", "abc", "out.png"],
      status: 2,
      line: `render-dashboard: --size abc: ${notDecimal}`,
    },
    {
      name: "--version",
      args: ["--version"],
      status: 0,
      stdout: `render-dashboard ${readFileSync(path.join(import.meta.dirname, "../../VERSION"), "utf8").trim()}`,
      oneLine: true,
    },
    { name: "a JPEG name", args: ["x.jpg", cards], status: 2, line: "render-dashboard: x.jpg does not end in .png" },
    { name: "no extension", args: ["out", cards], status: 2, line: "render-dashboard: out does not end in .png" },
    {
      name: ".png inside the name",
      args: ["out.png.jpg", cards],
      status: 2,
      line: "render-dashboard: out.png.jpg does not end in .png",
    },
    { name: "an upper-case .PNG", args: ["upper.PNG", cards], status: 0, picture: ["upper.PNG", 960, 800] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const run = runRender(c.args, BOUNDED_ENV, undefined, { command: BOUNDED_RENDER, cwd: dir });
      if (c.stdout) {
        assert.equal(run.status, c.status, run.stderr);
        if (c.stdout instanceof RegExp) assert.match(lines(run.stdout)[0], c.stdout);
        else assert.equal(lines(run.stdout)[0], c.stdout);
        if (c.oneLine) assert.equal(run.stdout, `${c.stdout}\n`);
        assert.equal(existsSync(path.join(dir, "out.png")), false, "a picture was written");
        return;
      }
      assertOutcome(run, c.status, c.line ?? null);
      if (c.picture) {
        const [name, width, height] = c.picture;
        const picture = readPicture(path.join(dir, name));
        assert.deepEqual([picture.width, picture.height], [width, height]);
      }
    });
  }
});

test("a path that is not UTF-8 is kept byte for byte", (t) => {
  const dir = scratchDir(t);
  writeFileSync(path.join(dir, "cards.json"), GOOD_CARDS);
  // Latin-1 "café.png", which no UTF-8 string can name; the shell makes the bytes.
  const run = runRender(["-c", `exec "$0" "$(printf 'caf\\351.png')" cards.json`, RENDER], {}, undefined, {
    command: ["bash"],
    cwd: dir,
  });
  assertOutcome(run, 0, null);
  const names = readdirSync(dir, { encoding: "buffer" }).map((name) => name.toString("latin1"));
  assert.ok(names.includes("caf\u00e9.png"), `the folder holds ${names.join(", ")}`);
});

test("the output path is never followed, opened or replaced when it is not a plain file", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const refused = (out) =>
    `render-dashboard: ${out} is a link, folder or special file, not a picture; it is left alone`;
  const cases = [
    {
      name: "link to a file",
      make: (out) => {
        writeFileSync(path.join(dir, "victim"), "keep me");
        symlinkSync(path.join(dir, "victim"), out);
      },
      line: refused,
      kept: () => assert.equal(readFileSync(path.join(dir, "victim"), "utf8"), "keep me"),
    },
    {
      name: "FIFO",
      make: (out) => execFileSync("mkfifo", [out]),
      line: refused,
      kept: (out) => assert.ok(lstatSync(out).isFIFO()),
    },
    {
      name: "folder",
      make: (out) => mkdirSync(out),
      line: refused,
      kept: (out) => assert.ok(statSync(out).isDirectory()),
    },
    {
      name: "device",
      out: "/dev/null",
      make: () => {},
      // Its name alone refuses it, before anything looks at the file.
      status: 2,
      line: () => "render-dashboard: /dev/null does not end in .png",
      kept: () => assert.ok(statSync("/dev/null").isCharacterDevice()),
    },
    {
      name: "missing folder",
      out: path.join(dir, "nowhere", "out.png"),
      make: () => {},
      line: () =>
        `render-dashboard: the folder ${path.join(dir, "nowhere")} of the picture does not exist; create it first`,
      kept: () => assert.equal(existsSync(path.join(dir, "nowhere")), false),
    },
    {
      // The draft names of earlier versions; nothing beside the picture has a guessable name.
      name: "links planted at draft names",
      make: (out) => {
        writeFileSync(path.join(dir, "victim"), "keep me");
        for (const draft of [`${out}.draft.png`, `${out}.tmp`, `${out}~`]) symlinkSync(path.join(dir, "victim"), draft);
      },
      line: null,
      kept: (out) => {
        assert.equal(readFileSync(path.join(dir, "victim"), "utf8"), "keep me");
        assert.equal(readPicture(out).width, 960);
      },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const out = c.out ?? path.join(dir, `${slug(c.name)}.png`);
      c.make(out);
      assertOutcome(runBounded([out, cards]), c.status ?? (c.line ? 1 : 0), c.line ? c.line(out) : null);
      c.kept(out);
      const leftovers = readdirSync(dir).filter((name) => name.startsWith(".render-dashboard"));
      assert.deepEqual(leftovers, [], "drafts left behind");
    });
  }
});

test("a scratch folder that cannot be made gets one line", (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const run = runBounded([path.join(dir, "out.png"), cards], { TMPDIR: path.join(dir, "no-such-folder") });
  assertOutcome(run, 1, "render-dashboard: cannot make a scratch folder (mktemp: ");
  assert.match(run.stderr, /set TMPDIR to a folder that can be written$/m);
});

test("a full disk gets one line, for the picture's folder and for the scratch folder", async (t) => {
  // A small file system of its own, mounted where only this render sees it.
  if (spawnSync("unshare", ["--mount", "true"]).status !== 0) {
    t.skip("no permission to mount a small file system (needs root)");
    return;
  }
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const full = path.join(dir, "full");
  mkdirSync(full);
  const onFullDisk = [
    "unshare",
    "--mount",
    "sh",
    "-c",
    'mount -t tmpfs -o size=8k tmpfs "$0" && exec "$@"',
    full,
    ...BOUNDED_RENDER,
  ];
  const cases = [
    {
      name: "picture's folder",
      args: [path.join(full, "out.png"), cards],
      env: {},
      line: `render-dashboard: cannot write the picture ${path.join(full, "out.png")}: cat: write error: No space left on device`,
    },
    {
      name: "scratch folder",
      args: [path.join(dir, "out.png"), cards],
      env: { TMPDIR: full },
      line: "render: ImageMagick's import could not take the picture (",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const run = runRender(c.args, { ...BOUNDED_ENV, ...c.env }, undefined, { command: onFullDisk });
      assertOutcome(run, 1, c.line);
      assert.equal(existsSync(path.join(dir, "out.png")), false, "a picture was written anyway");
    });
  }
});

test("two renders to the same picture at once both succeed and leave one whole picture", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const out = path.join(dir, "out.png");
  const runs = await Promise.all([renderAtOnce([out, cards]), renderAtOnce([out, cards])]);
  for (const run of runs) assertOutcome(run, 0, null);
  assert.equal(readPicture(out).width, 960);
  assert.deepEqual(readdirSync(dir).sort(), ["cards.json", "out.png"]);
});

test("the emoji font's copy: made once by renders at the same time, replaced when old, a warning when it cannot be", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  const setupsIn = (cache) => readdirSync(path.join(cache, "dashboard/fonts")).sort();

  await t.test("four renders into an empty cache", async () => {
    const cache = path.join(dir, "empty-cache");
    const runs = await Promise.all(
      [0, 1, 2, 3].map((i) => renderAtOnce([path.join(dir, `out-${i}.png`), cards], { XDG_CACHE_HOME: cache })),
    );
    for (const run of runs) assertOutcome(run, 0, null);
    const setups = setupsIn(cache);
    assert.equal(setups.length, 1, `not one setup: ${setups}`);
    assert.match(setups[0], /^emoji-[0-9a-f]{16}$/);
    assert.deepEqual(readdirSync(path.join(cache, "dashboard/fonts", setups[0])).sort(), ["emoji.ttf", "fonts.conf"]);
  });

  await t.test("an older setup is removed", () => {
    const cache = path.join(dir, "old-cache");
    const old = path.join(cache, "dashboard/fonts/emoji-0000000000000000");
    mkdirSync(old, { recursive: true });
    writeFileSync(path.join(old, "fonts.conf"), "<fontconfig/>");
    const run = runBounded([path.join(dir, "out.png"), cards], { XDG_CACHE_HOME: cache });
    assertOutcome(run, 0, null);
    const setups = setupsIn(cache);
    assert.equal(setups.length, 1, `not one setup: ${setups}`);
    assert.notEqual(setups[0], path.basename(old));
  });

  await t.test("a cache that cannot be written", () => {
    // A file where the cache folder should be: no folder can be made in it, not even by root.
    const cache = path.join(dir, "cache-file");
    writeFileSync(cache, "");
    const out = path.join(dir, "unwritable-cache.png");
    const run = runBounded([out, cards], { XDG_CACHE_HOME: cache });
    assertOutcome(
      run,
      0,
      `render-dashboard: emoji with a variation selector will show as boxes: cannot write in ${cache}/dashboard/fonts (`,
    );
    assert.equal(readPicture(out).width, 960);
  });
});

test("an interrupted render stops at once and leaves nothing running", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // A server that never becomes ready keeps the render waiting until it is interrupted.
  const xvfb = path.join(dir, "slow-xvfb");
  writeFileSync(xvfb, "#!/bin/sh\nexec sleep 600\n");
  chmodSync(xvfb, 0o755);
  const child = spawn(RENDER, [path.join(dir, "out.png"), cards], {
    detached: true,
    stdio: "ignore",
    env: { ...process.env, CARD_PREVIEWS, XVFB: xvfb },
  });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const interrupted = Date.now();
  process.kill(child.pid, "SIGINT");
  const status = await new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  // Generous: the point is not waiting out the server's 10 s start, let alone the sleep.
  assert.ok(Date.now() - interrupted < 5000, `took ${Date.now() - interrupted} ms to stop`);
  assert.equal(status, 130);
  await new Promise((resolve) => setTimeout(resolve, 200));
  // The render's children share its process group; none may be left in it.
  assert.throws(() => process.kill(-child.pid, 0), { code: "ESRCH" }, "a child of the render is still running");
});

// Returns the processes below `pid`, children first, read from /proc.
function descendantsOf(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended while the list was read
    }
    // The fields after the command's name, which may hold spaces and parentheses itself.
    const [, parent] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    children.set(Number(parent), [...(children.get(Number(parent)) ?? []), Number(entry)]);
  }
  const found = [];
  for (let queue = [pid]; queue.length > 0; ) {
    const next = children.get(queue.shift()) ?? [];
    found.push(...next);
    queue.push(...next);
  }
  return found;
}

function isRunning(pid) {
  try {
    // A process that ended but was not waited for yet is a zombie: it no longer runs.
    return !/^\S+ \(.*\) Z/s.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

test("a render killed outright leaves neither its X server nor its node running", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // A picture that never comes keeps node waiting on ImageMagick's import, with the real X
  // server running, until the render is killed.
  const bin = path.join(dir, "bin");
  mkdirSync(bin);
  writeFileSync(path.join(bin, "import"), "#!/bin/sh\nexec sleep 600\n");
  chmodSync(path.join(bin, "import"), 0o755);
  const child = spawn(RENDER, [path.join(dir, "out.png"), cards], {
    stdio: "ignore",
    env: { ...process.env, CARD_PREVIEWS, PATH: `${bin}:${process.env.PATH}` },
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const commandOf = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  let below = [];
  for (let waited = 0; !below.some((pid) => isRunning(pid) && commandOf(pid) === "sleep"); waited += 100) {
    assert.ok(waited < 30_000, "the render never reached its picture");
    await new Promise((resolve) => setTimeout(resolve, 100));
    below = descendantsOf(child.pid);
  }
  assert.ok(
    below.some((pid) => commandOf(pid) === "node"),
    "no node below the render",
  );
  assert.ok(
    below.some((pid) => /^Xvfb/.test(commandOf(pid))),
    "no X server below the render",
  );

  // Whatever outlives a failure is not left to run on.
  t.after(() => {
    for (const pid of below.filter(isRunning)) process.kill(pid, "SIGKILL");
  });
  process.kill(child.pid, "SIGKILL");
  await exited;
  // Generous: the point is not waiting for the render's own time limits.
  for (let waited = 0; below.some(isRunning); waited += 100) {
    const left = below.filter(isRunning).map((pid) => `${pid} ${commandOf(pid)}`);
    assert.ok(waited < 5000, `still running 5 s after the render was killed: ${left.join(", ")}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
});

test("without a display server the render says how to get one, without hanging", async (t) => {
  const dir = scratchDir(t);
  const cards = path.join(dir, "cards.json");
  writeFileSync(cards, GOOD_CARDS);
  // Stand-ins for an X server: one that fails at once, one that never becomes ready.
  const server = (name, script) => {
    const file = path.join(dir, name);
    writeFileSync(file, `#!/bin/sh\n${script}\n`);
    chmodSync(file, 0o755);
    return file;
  };
  const cases = [
    {
      name: "no X server installed",
      xvfb: path.join(dir, "not-installed", "Xvfb"),
      message: /is not installed; install Xvfb \('apt-get install xvfb' on Debian\) or set XVFB$/,
    },
    {
      name: "X server that cannot start",
      xvfb: server("failing-xvfb", 'echo "no screens found" >&2; exit 1'),
      message: /did not start a display within \d+s \(no screens found\); check that it runs/,
    },
    {
      name: "X server that never becomes ready",
      xvfb: server("stuck-xvfb", "exec sleep 600"),
      message: /did not start a display within \d+s/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const out = path.join(dir, "out.png");
      // An unusable DISPLAY changes nothing: the command never draws on the caller's display.
      const run = runBounded([out, cards], { XVFB: c.xvfb, DISPLAY: ":9999" }, DISPLAY_LIMIT_SECONDS);
      assertOutcome(run, 1, /^render-dashboard: /);
      assert.match(lines(run.stderr)[0], c.message);
      assert.equal(existsSync(out), false, "a picture was written anyway");
    });
  }
});
