// A card's line that does not fit, cut as a reader expects in any script: after a whole glyph,
// directly followed by its ellipsis, and an Arabic word cut inside keeping its letters' joined
// forms. The line is measured with the layout's own text element, in its font, so that what
// the host cuts is what the window draws.

import * as slint from "slint-ui";

import { readsRightToLeft } from "./rows.mjs";

const ELLIPSIS = "\u2026";
// After a letter that joins the next one, keeps its joined form where the next is cut off.
const ZERO_WIDTH_JOINER = "\u200D";
// After the ellipsis of a line that reads from right to left, puts it at the line's left end:
// the text element lays a line out from left to right, where an ellipsis at the end, which has
// no direction of its own, would take the line's and stand at the right.
const RIGHT_TO_LEFT_MARK = "\u200F";

// The scripts whose letters join the next one within a word.
const JOINING_LETTER =
  /[\p{Script=Arabic}\p{Script=Syriac}\p{Script=Nko}\p{Script=Mongolian}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}]/u;
const LETTER_OR_MARK = /^[\p{L}\p{M}]/u;

// A text element of the layout's kind, never shown, whose width says how wide a line is.
// Compiled when first asked for rather than on import: the program checks the runtime's
// environment (SLINT_STYLE) first, which a compile reads.
let LineMeasure;
function lineMeasure() {
  LineMeasure ??= slint.loadSource(
    `export component LineMeasure inherits Window {
    in property <string> text;
    in property <string> family;
    in property <length> size;
    in property <int> weight;
    out property <length> text-width: line.preferred-width;
    line := Text {
        text: root.text;
        font-family: root.family;
        font-size: root.size;
        font-weight: root.weight;
        wrap: no-wrap;
    }
}`,
    "line-measure.slint",
  ).LineMeasure;
  return new LineMeasure();
}

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
// How many cuts are remembered at most: those of a few thousand cards.
const REMEMBERED_CUTS = 10_000;

// Returns the first `count` of `clusters` (grapheme clusters of one line), followed by the
// ellipsis: the space before the cut dropped, a letter that joined the next one keeping its
// joined form, and the ellipsis at the line's end in its reading direction.
function cutAfter(clusters, count) {
  const start = clusters.slice(0, count).join("");
  const kept = start.trimEnd();
  // Only a cut inside a word leaves a letter whose next one is gone.
  const last = kept === start ? ([...kept].at(-1) ?? "") : "";
  const next = clusters[count] ?? "";
  const joins = JOINING_LETTER.test(last) && LETTER_OR_MARK.test(next) && JOINING_LETTER.test(next);
  const direction = readsRightToLeft(clusters.join("")) ? RIGHT_TO_LEFT_MARK : "";
  return `${kept}${joins ? ZERO_WIDTH_JOINER : ""}${ELLIPSIS}${direction}`;
}

// Returns a cutter of lines in the font family `family`: `cut(text, room, style)` returns
// `text` when it is at most `room` logical pixels wide in `style` ({ size, weight }), and
// otherwise its longest start, of whole grapheme clusters, that fits with its ellipsis (just
// the ellipsis when no cluster does). Needs a display, as any window does. A cut is
// remembered for as long as the room stays the same.
export function lineCutter(family) {
  const measure = lineMeasure();
  measure.family = family;
  const widthOf = (text, { size, weight }) => {
    measure.size = size;
    measure.weight = weight;
    measure.text = text;
    return measure.text_width;
  };
  let cutsForRoom = { room: null, cuts: new Map() };
  return (text, room, style) => {
    if (cutsForRoom.room !== room || cutsForRoom.cuts.size >= REMEMBERED_CUTS) {
      cutsForRoom = { room, cuts: new Map() };
    }
    const key = `${style.size}/${style.weight}/${text}`;
    let cut = cutsForRoom.cuts.get(key);
    if (cut === undefined) {
      cut = text;
      if (text !== "" && widthOf(text, style) > room) {
        const clusters = [...graphemes.segment(text)].map(({ segment }) => segment);
        // The most clusters that fit with the ellipsis, found by halving.
        let fits = 0;
        let tooMany = clusters.length;
        while (tooMany - fits > 1) {
          const middle = (fits + tooMany) >> 1;
          if (widthOf(cutAfter(clusters, middle), style) <= room) fits = middle;
          else tooMany = middle;
        }
        cut = cutAfter(clusters, fits);
      }
      cutsForRoom.cuts.set(key, cut);
    }
    return cut;
  };
}
