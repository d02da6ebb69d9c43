// The rendered dashboard, read back from its picture: three equal columns at every width, and
// the preview the view model gives a card without a note.

import assert from "node:assert/strict";
import { mkdirSync, utimesSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import jpeg from "jpeg-js";
import { PNG } from "pngjs";

import { wordsIn } from "../lib/ocr.mjs";
import { cardGrid, readPicture, rgb } from "../lib/picture.mjs";
import { FIXTURES, LAYOUT_FACTS, CARD_LINES, lines, runRender, scratchDir, themeColor } from "./helpers.mjs";

const { columns: COLUMNS } = LAYOUT_FACTS;

const NINE_CARDS = path.join(FIXTURES, "nine-cards.json");
// The fixture's card whose only note is empty, and one with an ordinary note.
const BLANK_CARD = 4;
const NOTED_CARD = 0;
const NOTED_CARD_WORD = "Gauges";
// Both widths hold three rows of cards; the second is narrower than any card's content.
const SIZES = [
  { width: 960, height: 800 },
  { width: 640, height: 800 },
];
const TOLERANCE_PX = 2;
// The radius of the grid's corners, where the window's background shows through.
const GRID_CORNER_PX = LAYOUT_FACTS.theme.light["corner-radius"];

// The grid's background colour, as the layout's palette defines it.
function gridBackground() {
  return themeColor("grid-background");
}

function render(t, size, cards = NINE_CARDS) {
  const out = path.join(scratchDir(t), `dashboard-${size.width}.png`);
  const run = runRender(["--size", `${size.width}x${size.height}`, out, cards]);
  assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
  return readPicture(out);
}

function assertNear(actual, expected, what) {
  assert.ok(
    Math.abs(actual - expected) <= TOLERANCE_PX,
    `${what}: ${actual} px, expected ${expected.toFixed(1)} px (within ${TOLERANCE_PX} px)`,
  );
}

for (const size of SIZES) {
  test(`nine cards at ${size.width} px wide lie in three equal columns and three rows`, (t) => {
    const picture = render(t, size);
    const { grid, rows } = cardGrid(picture, gridBackground());
    const contentWidth = grid.right - grid.left + 1;

    assert.equal(rows.length, 3, `found ${rows.length} rows of cards`);
    const rowHeight = rows[0].bottom - rows[0].top + 1;
    for (const [r, row] of rows.entries()) {
      assertNear(row.bottom - row.top + 1, rowHeight, `height of row ${r}`);
      assert.equal(row.cards.length, COLUMNS, `row ${r} has ${row.cards.length} cards`);
      // The gap between two cards is split evenly on both sides of a column boundary, so each
      // column starts half a gap left of its card.
      const gap = row.cards[1].left - row.cards[0].right - 1;
      const cardWidth = row.cards[0].right - row.cards[0].left + 1;
      assert.ok(gap > 0, `row ${r}: the cards touch`);
      for (const [c, card] of row.cards.entries()) {
        assertNear(card.right - card.left + 1, cardWidth, `width of card ${c} in row ${r}`);
        assertNear(card.left - gap / 2 - grid.left, (c * contentWidth) / COLUMNS, `start of column ${c} in row ${r}`);
      }
      assertNear(cardWidth + gap, contentWidth / COLUMNS, `column width in row ${r}`);
    }
  });
}

test("the sample cards of the README's picture render, all nine of them", (t) => {
  const out = path.join(scratchDir(t), "sample.png");
  const run = runRender([out]);
  assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
  const { rows } = cardGrid(readPicture(out), gridBackground());
  assert.deepEqual(
    rows.map((row) => row.cards.length),
    [3, 3, 3],
    "cards in each row",
  );
});

test("a card whose note is empty shows Missing", (t) => {
  const picture = render(t, SIZES[0]);
  const { rows } = cardGrid(picture, gridBackground());
  const boxOf = (index) => {
    const row = rows[Math.floor(index / COLUMNS)];
    const card = row?.cards[index % COLUMNS];
    assert.ok(card, `card ${index} is missing from the grid read back from the picture`);
    return { left: card.left, right: card.right, top: row.top, bottom: row.bottom };
  };

  const blank = wordsIn(picture, boxOf(BLANK_CARD), scratchDir(t));
  assert.ok(blank.includes("Missing"), `read from the blank card: ${blank.join(" ")}`);
  // The same reading of a card with a note finds its note and no "Missing": the word comes from
  // the blank card's preview, not from anything every card shows.
  const noted = wordsIn(picture, boxOf(NOTED_CARD), scratchDir(t));
  assert.ok(noted.includes(NOTED_CARD_WORD), `read from the noted card: ${noted.join(" ")}`);
  assert.ok(!noted.includes("Missing"), `read from the noted card: ${noted.join(" ")}`);
});

// Returns a cards file of `count` cards without images in a new folder of the test.
function cardsFile(t, count) {
  const file = path.join(scratchDir(t), `${count}-cards.json`);
  const cards = Array.from({ length: count }, (_, i) => ({ title: `Card ${i}`, image: null, notes: [] }));
  writeFileSync(file, JSON.stringify({ cards }));
  return file;
}

test("a dashboard without cards says so", (t) => {
  const picture = render(t, SIZES[1], cardsFile(t, 0));
  const { grid, rows } = cardGrid(picture, gridBackground());
  const words = wordsIn(picture, grid, scratchDir(t));
  assert.ok(words.join(" ").includes("No cards to show"), `read from the empty grid: ${words.join(" ")}`);
  // The message is the only thing on the grid, so every row found crosses it alone.
  assert.ok(
    rows.every((row) => row.cards.length === 1),
    "the empty grid shows cards",
  );
});

// Below and above the grid's rounded corners, the strip right of the last column is the grid's
// background unless a scroll bar is drawn on it.
test("a scroll bar shows only when the rows outgrow the window", async (t) => {
  const cases = [
    { name: "thirty cards, ten rows", count: 30, scrolls: true },
    { name: "six cards, two rows", count: 6, scrolls: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const picture = render(t, SIZES[1], cardsFile(t, c.count));
      const { grid, rows } = cardGrid(picture, gridBackground());
      const background = rgb(gridBackground());
      // A row crossed by the scroll bar seems to reach past its last card: the narrowest is right.
      const lastCardRight = Math.min(...rows.map((row) => row.cards.at(-1).right));
      let marked = 0;
      for (let y = grid.top + GRID_CORNER_PX; y <= grid.bottom - GRID_CORNER_PX; y += 1) {
        for (let x = lastCardRight + 1; x <= grid.right; x += 1) {
          const at = (y * picture.width + x) * 4;
          if (background.some((value, i) => picture.data[at + i] !== value)) marked += 1;
        }
      }
      assert.equal(marked > 0, c.scrolls, `${marked} pixels right of the last column are not the grid's`);
    });
  }
});

const DIRECTIONS = path.join(FIXTURES, "directions.json");
// The layout's colours of a card's title and preview, and of a card's background.
const TITLE_INK = "#1f2630";
const PREVIEW_INK = "#4d5766";
const EDGE_PX = 1;
// Three window sizes, the layout's narrowest among them; all hold the fixture's two rows.
const DIRECTION_SIZES = [
  { width: 480, height: 560 },
  { width: 800, height: 600 },
  { width: 1280, height: 720 },
];

// Returns how many pixels of `box` (inclusive) have the colour `hex`.
function countColor(picture, box, hex) {
  const color = rgb(hex);
  let count = 0;
  for (let y = box.top; y <= box.bottom; y += 1) {
    for (let x = box.left; x <= box.right; x += 1) {
      const at = (y * picture.width + x) * 4;
      if (color.every((value, i) => picture.data[at + i] === value)) count += 1;
    }
  }
  return count;
}

for (const size of DIRECTION_SIZES) {
  test(`right-to-left, left-to-right and mixed lines stay inside their cards at ${size.width}x${size.height}`, (t) => {
    const picture = render(t, size, DIRECTIONS);
    const { grid, rows } = cardGrid(picture, gridBackground());
    assert.deepEqual(
      rows.map((row) => row.cards.length),
      [3, 3],
      "cards in each row",
    );
    const cards = rows.flatMap((row) => row.cards.map((card) => ({ ...card, top: row.top, bottom: row.bottom })));
    // A card's edges and corners are smoothed into the pixel around it.
    const inCard = (x, y) =>
      cards.some(
        (c) => x >= c.left - EDGE_PX && x <= c.right + EDGE_PX && y >= c.top - EDGE_PX && y <= c.bottom + EDGE_PX,
      );

    // Between and around the cards, away from the grid's rounded corners, only the grid's
    // background shows: a glyph that left its card would be found here.
    const background = rgb(gridBackground());
    const strays = [];
    for (let y = grid.top + GRID_CORNER_PX; y <= grid.bottom - GRID_CORNER_PX; y += 1) {
      for (let x = grid.left; x <= grid.right; x += 1) {
        const at = (y * picture.width + x) * 4;
        if (!inCard(x, y) && background.some((value, i) => picture.data[at + i] !== value)) strays.push([x, y]);
      }
    }
    assert.deepEqual(strays.slice(0, 5), [], `${strays.length} pixels of ink outside every card`);

    // Every line shows, whatever its script: a line the renderer gave up on would be empty.
    for (const [i, card] of cards.entries()) {
      assert.ok(countColor(picture, card, TITLE_INK) > 0, `card ${i} shows no title`);
      assert.ok(countColor(picture, card, PREVIEW_INK) > 0, `card ${i} shows no preview`);
    }
  });
}

test("emoji, Devanagari and Thai are drawn with their own glyphs, not the missing-glyph box", (t) => {
  // One title a card, all in the first column so that every card is drawn at the same offsets.
  // Two unassigned code points show what the missing-glyph box looks like.
  const titles = { missing: "\u0378", alsoMissing: "\u0379", emoji: "\u{1F6A2}", devanagari: "\u0915", thai: "\u0E01" };
  const file = path.join(scratchDir(t), "scripts.json");
  const cards = Object.values(titles).flatMap((title) =>
    [title, "-", "-"].map((text) => ({ title: text, image: null, notes: [{ body: "x" }] })),
  );
  writeFileSync(file, JSON.stringify({ cards }));
  const picture = render(t, { width: 960, height: 1300 }, file);
  const { rows } = cardGrid(picture, gridBackground());
  assert.equal(rows.length, Object.keys(titles).length, `found ${rows.length} rows of cards`);
  const cardPixels = (row) => {
    const card = row.cards[0];
    const bytes = [];
    for (let y = row.top; y <= row.bottom; y += 1) {
      const start = (y * picture.width + card.left) * 4;
      bytes.push(picture.data.subarray(start, start + (card.right - card.left + 1) * 4).toString("hex"));
    }
    return bytes.join("");
  };
  const [missing, alsoMissing, ...drawn] = rows.map(cardPixels);
  assert.equal(missing, alsoMissing, "two missing glyphs look different: the comparison tells nothing");
  for (const [i, name] of Object.keys(titles).slice(2).entries()) {
    assert.notEqual(drawn[i], missing, `the ${name} title is drawn as the missing-glyph box`);
  }
});

// Pixels of `box` whose channels differ by at least this much: colour, not grey or black ink.
const COLOURFUL_SPREAD = 64;
// The fewest colour pixels that make an emoji: one at the title's size has a few hundred.
const EMOJI_COLOUR_PIXELS = 40;

function countColourful(picture, box) {
  let count = 0;
  for (let y = box.top; y <= box.bottom; y += 1) {
    for (let x = box.left; x <= box.right; x += 1) {
      const pixel = picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 3);
      if (Math.max(...pixel) - Math.min(...pixel) >= COLOURFUL_SPREAD) count += 1;
    }
  }
  return count;
}

for (const scale of [1, 2]) {
  test(`emoji sequences are drawn in colour at scale ${scale}, and a text selector keeps a glyph black`, (t) => {
    // The first card's title is a plain letter: every other card has the same badge, so what a
    // title adds to it in colour pixels is the title's own.
    const titles = {
      plain: "x",
      "U+1F6E0 U+FE0F": "\u{1F6E0}\uFE0F",
      keycap: "1\uFE0F\u20E3",
      "U+2764 U+FE0F": "\u2764\uFE0F",
      "U+2600 U+FE0F": "\u2600\uFE0F",
      "ZWJ sequence": "\u{1F3F3}\uFE0F\u200D\u{1F308}",
      "skin tone": "\u{1F44D}\u{1F3FD}",
      flag: "\u{1F1E9}\u{1F1EA}",
      "U+2764 U+FE0E": "\u2764\uFE0E",
    };
    const file = path.join(scratchDir(t), "emoji.json");
    const cards = Object.values(titles).map((title) => ({ title, image: null, notes: [{ body: "x" }] }));
    writeFileSync(file, JSON.stringify({ cards }));
    const out = path.join(scratchDir(t), "emoji.png");
    const run = runRender(["--scale", String(scale), out, file]);
    assert.equal(run.status, 0, `render-dashboard failed:\n${run.stderr}`);
    assert.equal(run.stderr, "", "the render warned");
    const picture = readPicture(out);
    const found = cardGrid(picture, gridBackground()).rows.flatMap((row) =>
      row.cards.map((card) => ({ ...card, top: row.top, bottom: row.bottom })),
    );
    assert.equal(found.length, cards.length, `found ${found.length} cards`);
    const [plain, ...others] = found.map((card) => countColourful(picture, card));
    const faults = Object.keys(titles)
      .slice(1)
      .flatMap((name, i) => {
        const added = others[i] - plain;
        if (name.endsWith("U+FE0E")) {
          return added < EMOJI_COLOUR_PIXELS ? [] : [`${name} asks for the text form, but adds ${added} colour pixels`];
        }
        return added >= EMOJI_COLOUR_PIXELS ? [] : [`${name} adds only ${added} colour pixels: a box or a black glyph`];
      });
    assert.deepEqual(faults, []);
  });
}

test("a line too long for its card starts at its reading direction's start and is cut at its end", (t) => {
  // Pairs of titles with the same start and different ends, all too long for a card, each in
  // the first column so that every card is drawn at the same offsets.
  const hebrewStart = "סקר הנמל הצפוני";
  const pairs = {
    "right-to-left": [`${hebrewStart} והדרומי עם בדיקות מדי גאות`, `${hebrewStart} שונה לגמרי בסופו של דבר ארוך`],
    "left-to-right": [
      "Harbour survey of the northern and southern piers",
      "Harbour survey with another ending altogether",
    ],
  };
  const file = path.join(scratchDir(t), "long-lines.json");
  const titles = Object.values(pairs).flat();
  const cards = titles.flatMap((title) =>
    [title, "-", "-"].map((text) => ({ title: text, image: null, notes: [{ body: "x" }] })),
  );
  writeFileSync(file, JSON.stringify({ cards }));
  const picture = render(t, { width: 960, height: 1000 }, file);
  const { rows } = cardGrid(picture, gridBackground());
  assert.equal(rows.length, titles.length, `found ${rows.length} rows of cards`);

  // The pixels of the card in the first column of `row`, between `from` and `to` pixels from its
  // left edge, or from its right edge when negative.
  const strip = (row, from, to) => {
    const card = row.cards[0];
    const left = from >= 0 ? card.left + from : card.right + from;
    const width = to - from;
    const bytes = [];
    for (let y = row.top; y <= row.bottom; y += 1) {
      const start = (y * picture.width + left) * 4;
      bytes.push(picture.data.subarray(start, start + width * 4).toString("hex"));
    }
    return bytes.join("");
  };
  // Inside the card's padding, a pixel clear of its border: the first 60 pixels of the line.
  const PADDING = CARD_LINES.padding + LAYOUT_FACTS.theme.light["thin-border"];
  const strips = {
    left: (row, [from, to]) => strip(row, PADDING + from, PADDING + to),
    right: (row, [from, to]) => strip(row, -PADDING - to, -PADDING - from),
  };
  // The widths of the runs of columns of the title line of `row`'s first card that hold ink, in
  // order: a pixel unlike the card's background there.
  const inkRunsOfTitle = (row) => {
    const card = row.cards[0];
    const [top, bottom] = [row.bottom - CARD_LINES.titleTop, row.bottom - CARD_LINES.titleBottom];
    const pixel = (x, y) => picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4);
    const background = pixel(card.left + PADDING, bottom);
    const widths = [];
    let run = 0;
    for (let x = card.left + PADDING; x <= card.right - PADDING + 1; x += 1) {
      let inked = false;
      for (let y = top; y <= bottom && x <= card.right - PADDING && !inked; y += 1)
        inked = !pixel(x, y).equals(background);
      if (inked) run += 1;
      else if (run > 0) [widths[widths.length], run] = [run, 0];
    }
    return widths;
  };
  // Whether the title line of `row`'s first card ends in an ellipsis at its `direction`'s end:
  // dots, each far narrower than the glyphs before them. The dot next to the last glyph may touch
  // it, so two are looked for.
  const endsInEllipsis = (row, direction) => {
    const runs = inkRunsOfTitle(row);
    const widest = Math.max(...runs);
    const dots = direction === "right-to-left" ? runs.slice(0, 2) : runs.slice(-2);
    return runs.length > 3 && dots.every((width) => width * 2 < widest);
  };
  for (const [i, [direction, [first, second]]] of Object.entries(pairs).entries()) {
    const start = direction === "right-to-left" ? strips.right : strips.left;
    const [a, b] = [rows[2 * i], rows[2 * i + 1]];
    assert.equal(start(a, [0, 60]), start(b, [0, 60]), `${direction}: "${first}" and "${second}" start differently`);
    // A line is cut after its last whole glyph, wherever that ends: its ellipsis is the last ink
    // in its reading direction.
    assert.ok(
      endsInEllipsis(a, direction) && endsInEllipsis(b, direction),
      `${direction}: the lines do not end in an ellipsis`,
    );
    const whole = (row) => strip(row, 0, row.cards[0].right - row.cards[0].left);
    assert.notEqual(whole(a), whole(b), `${direction}: the two lines look the same`);
  }
});

// Image paths are the cards file's: one through "..", and the same file by its absolute path,
// which card_previews names as the first card did. Both cards show the image, not the
// placeholder, and the render has nothing to warn about.
test("an image reached through .. or by an absolute path another card shares is shown", (t) => {
  const dir = scratchDir(t);
  const IMAGE_COLOR = "#ff00ff";
  const image = new PNG({ width: 64, height: 64 });
  for (let at = 0; at < image.data.length; at += 4) image.data.set([...rgb(IMAGE_COLOR), 0xff], at);
  mkdirSync(path.join(dir, "images"));
  mkdirSync(path.join(dir, "cards"));
  writeFileSync(path.join(dir, "images/solid.png"), PNG.sync.write(image));
  const cards = path.join(dir, "cards/cards.json");
  const card = (title, file) => ({ title, image: file, notes: [{ body: "x" }] });
  writeFileSync(
    cards,
    JSON.stringify({
      cards: [card("Up", "../images/solid.png"), card("Absolute", path.join(dir, "images/solid.png"))],
    }),
  );
  const out = path.join(dir, "out.png");

  const run = runRender([out, cards]);
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(lines(run.stderr), []);
  const picture = readPicture(out);
  const { rows } = cardGrid(picture, gridBackground());
  assert.equal(rows[0]?.cards.length, 2, "the two cards are not in the first row");
  for (const [index, box] of rows[0].cards.entries()) {
    const shown = countColor(
      picture,
      { left: box.left, right: box.right, top: rows[0].top, bottom: rows[0].bottom },
      IMAGE_COLOR,
    );
    assert.ok(shown > 0, `card ${index} does not show its image`);
  }
});

test("a folder of notes renders a card per note, newest first, with the PNG or JPEG each names", (t) => {
  const IMAGE_COLOR = "#ff00ff";
  const dir = scratchDir(t);
  const notes = path.join(dir, "notes");
  const image = new PNG({ width: 64, height: 64 });
  for (let at = 0; at < image.data.length; at += 4) image.data.set([...rgb(IMAGE_COLOR), 0xff], at);
  mkdirSync(path.join(notes, "attachments"), { recursive: true });
  mkdirSync(path.join(notes, "trips"));
  writeFileSync(path.join(notes, "attachments/solid.png"), PNG.sync.write(image));
  // A photo: a JPEG of one colour, which shows as its decoder gives it back.
  const photo = jpeg.encode({ data: Buffer.from(image.data), width: 64, height: 64 }, 90).data;
  writeFileSync(path.join(notes, "attachments/photo.jpg"), photo);
  const photoPixel = jpeg.decode(photo).data;
  const PHOTO_COLOR = `#${[...photoPixel.subarray(0, 3)].map((value) => value.toString(16).padStart(2, "0")).join("")}`;
  const written = [
    ["Linked.md", "# Linked\nA link to its picture.\n\n![solid](attachments/solid.png)"],
    ["trips/Embedded.md", "# Embedded\nAn embed of a photo found by its name.\n\n![[photo.jpg]]"],
    ["Plain.md", "# Plain\nNo picture at all."],
  ];
  for (const [index, [file, text]] of written.entries()) {
    writeFileSync(path.join(notes, file), text);
    const modified = new Date(Date.UTC(2026, 0, 10 - index));
    utimesSync(path.join(notes, file), modified, modified);
  }
  const out = path.join(dir, "out.png");

  const run = runRender([out, notes]);
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(lines(run.stderr), []);
  const picture = readPicture(out);
  const { rows } = cardGrid(picture, gridBackground());
  assert.equal(rows[0]?.cards.length, 3, "the three notes are not the first row");
  const shownOf = (color) =>
    rows[0].cards.map((box) =>
      countColor(picture, { left: box.left, right: box.right, top: rows[0].top, bottom: rows[0].bottom }, color),
    );
  const shown = shownOf(IMAGE_COLOR);
  const photoShown = shownOf(PHOTO_COLOR);
  assert.ok(shown[0] > 0 && photoShown[1] > 0, `the linked PNG and the embedded JPEG show: ${shown}, ${photoShown}`);
  assert.equal(shown[2] + photoShown[2], 0, "the note without a picture shows one");
  const words = wordsIn(
    picture,
    { left: rows[0].cards[2].left, right: rows[0].cards[2].right, top: rows[0].top, bottom: rows[0].bottom },
    dir,
  );
  assert.ok(words.includes("Plain"), `read from the last card: ${words.join(" ")}`);
});
