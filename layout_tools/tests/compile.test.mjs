// The layout goes through the Slint compiler, which reports what is wrong with it.

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { compileLayout } from "../lib/compile.mjs";
import { startVirtualScreen } from "../lib/live.mjs";
import { toSlintRows, variantKey } from "../lib/rows.mjs";
import { loadCatalogue } from "../lib/translations.mjs";
import { CARD_PREVIEWS, LAYOUT, ROOT, lines, scratchDir } from "./helpers.mjs";

const COMPILE = path.join(ROOT, "layout_tools/compile-layout.mjs");

test("the dashboard layout compiles", () => {
  const result = compileLayout(LAYOUT);
  assert.ok(result.ok, `the Slint compiler rejects the layout:\n${result.diagnostics?.join("\n")}`);
  assert.equal(typeof result.module.Dashboard, "function", "the layout exports no Dashboard component");
});

// Returns the Slint `source` without its comments: each one, a line's or a block's, is a space;
// a string literal is kept whole, even where it holds "//".
function withoutComments(source) {
  return source.replace(/"(?:[^"\\]|\\.)*"|\/\/[^\n]*|\/\*[\s\S]*?\*\//g, (match) =>
    match.startsWith('"') ? match : " ",
  );
}

test("the layout repeats its cards as card-data and splits the grid's width in three, in code", () => {
  const code = withoutComments(readFileSync(LAYOUT, "utf8"));
  assert.match(code, /\bfor card-data(\[[a-z-]+\])? in /, "no `for card-data in` repeater outside comments");
  assert.match(code, /room \/ 3\b/, "the column width is not the room's `/ 3` outside comments");
  // The comment stripper itself: comments go, strings stay.
  assert.equal(withoutComments('a // for card-data\nb /* / 3 */ c "// x" d'), 'a  \nb   c "// x" d');
});

test("the strings of a file the layout imports are translated too", async (t) => {
  const screen = await startVirtualScreen(64, 64);
  t.after(() => screen.stop());
  process.env.DISPLAY = screen.display;
  // A layout of its own that shows the state looks of the layout's theme file, imported.
  const ui = path.dirname(LAYOUT);
  const probe = path.join(scratchDir(t), "probe.slint");
  writeFileSync(
    probe,
    `import { StateLooks } from ${JSON.stringify(path.join(ui, "theme.slint"))};
import { CardState, RefreshState } from ${JSON.stringify(path.join(ui, "types.slint"))};
export component Probe inherits Window {
    out property <string> ready: StateLooks.of-card(CardState.ready).label;
    out property <string> refreshing: StateLooks.of-refresh(RefreshState.refreshing).label;
}
`,
  );
  for (const language of ["de", "ar"]) {
    await t.test(language, () => {
      const catalogue = loadCatalogue([language]);
      const compiled = compileLayout(probe, catalogue);
      assert.ok(compiled.ok, compiled.diagnostics?.join("\n"));
      const shown = new compiled.module.Probe();
      for (const [property, english] of [
        ["ready", "Ready"],
        ["refreshing", "Refreshing"],
      ]) {
        const translation = catalogue.messages.get(english);
        assert.notEqual(translation ?? english, english, `${language} does not translate "${english}"`);
        assert.equal(shown[property], translation, property);
      }
    });
  }
  await t.test("English, with no catalogue", () => {
    const shown = new (compileLayout(probe).module.Probe)();
    assert.deepEqual([shown.ready, shown.refreshing], ["Ready", "Refreshing"]);
  });
});

test("the layout's enumerations have the view model's variants, in order", () => {
  const viewModel = JSON.parse(execFileSync(CARD_PREVIEWS, ["--variants"], { encoding: "utf8" }));
  const layout = compileLayout(LAYOUT).module;
  for (const [name, variants] of Object.entries(viewModel)) {
    const expected = variants.map(variantKey);
    assert.ok(layout[name], `the layout exports no enumeration ${name}`);
    assert.deepEqual(Object.keys(layout[name]), expected, `${name} differs from the view model`);
  }
});

test("a card whose image cannot be shown takes the state card_previews gave it without one", () => {
  const layout = compileLayout(LAYOUT).module;
  const card = (image, state, stateWithoutImage) => ({
    title: "t",
    preview: "p",
    selection: "None",
    image,
    state,
    state_without_image: stateWithoutImage,
  });
  const rows = {
    refresh_state: "Idle",
    cards: [
      card("good.png", "Ready", "MissingImage"),
      card("bad.png", "MissingPartialData", "MissingImage"),
      card("bad.png", "MissingNote", "MissingNote"),
      card(null, "MissingImage", "MissingImage"),
    ],
  };
  const pixels = { width: 1, height: 1, data: new Uint8Array(4) };
  const asked = [];
  const loadImage = (image, index) => {
    asked.push([image, index]);
    return image === "good.png" ? pixels : undefined;
  };
  const { cards } = toSlintRows(rows, layout, loadImage);
  assert.deepEqual(
    cards.map((c) => [c.state, c.image === pixels]),
    [
      ["ready", true],
      ["missing-image", false],
      ["missing-note", false],
      ["missing-image", false],
    ],
  );
  assert.deepEqual(asked, [
    ["good.png", 0],
    ["bad.png", 1],
    ["bad.png", 2],
  ]);
});

test("a broken layout fails with the compiler's diagnostics", async (t) => {
  // Each fixture has one mistake, on a known line and column.
  const cases = [
    {
      name: "syntax error",
      source: "export component Broken inherits Window {\n    width: 12px +;\n}\n",
      line: 2,
      column: 18,
      message: /expression/,
    },
    {
      name: "unknown element",
      source: "export component Broken inherits Window {\n    Rectangle {}\n    Cardd {}\n}\n",
      line: 3,
      column: 5,
      message: /Cardd/,
    },
    {
      name: "wrong property type",
      source: 'export component Broken inherits Window {\n    width: "wide";\n}\n',
      line: 2,
      column: 12,
      message: /string.*length|length.*string/i,
    },
  ];
  const dir = scratchDir(t);
  for (const c of cases) {
    await t.test(c.name, () => {
      const file = path.join(dir, `${c.name.replaceAll(" ", "-")}.slint`);
      writeFileSync(file, c.source);

      const result = compileLayout(file);
      assert.equal(result.ok, false, "the compiler accepted a broken layout");
      const expectedStart = `${file}:${c.line}:${c.column}: error: `;
      const diagnostic = result.diagnostics.find((d) => d.startsWith(expectedStart));
      assert.ok(diagnostic, `no error at ${c.line}:${c.column} among:\n${result.diagnostics.join("\n")}`);
      assert.match(diagnostic, c.message);

      const run = spawnSync(process.execPath, [COMPILE, file], { encoding: "utf8" });
      assert.equal(run.status, 1);
      assert.deepEqual(lines(run.stderr), result.diagnostics);
    });
  }
});

test("the compile command names a layout that does not exist", (t) => {
  const missing = path.join(scratchDir(t), "nowhere.slint");
  const run = spawnSync(process.execPath, [COMPILE, missing], { encoding: "utf8" });
  assert.equal(run.status, 2);
  assert.deepEqual(lines(run.stderr), [`compile-layout: ${missing}: no such file; pass the path of a .slint file`]);
});
