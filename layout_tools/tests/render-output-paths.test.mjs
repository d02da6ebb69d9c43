// Where the render command writes its picture: never through a link, a FIFO, a device or a
// folder; one line for a folder it cannot write, a full disk or a scratch folder it cannot make;
// and two renders to one picture leave one whole picture.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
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

import { readPicture } from "../lib/picture.mjs";
import { runRender, scratchDir } from "./helpers.mjs";
import {
  BOUNDED_ENV,
  BOUNDED_RENDER,
  GOOD_CARDS,
  assertOutcome,
  renderAtOnce,
  runBounded,
  slug,
} from "./render-bounds.mjs";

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
      line: "render-dashboard: ImageMagick's import could not take the picture (",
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
