// Colour contrast as WCAG 2.1 defines it, for the theme's colours and for rendered pixels.

// Returns [r, g, b] (0-255) for a "#rrggbb" or "#rrggbbaa" colour; the alpha is dropped.
export function parseHex(hex) {
  const match = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(hex);
  if (!match) throw new Error(`${hex} is not a #rrggbb colour`);
  const value = Number.parseInt(match[1], 16);
  return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
}

// Returns the relative luminance (0 for black, 1 for white) of an sRGB colour [r, g, b].
export function relativeLuminance([r, g, b]) {
  const linear = (channel) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Returns the contrast ratio of two colours [r, g, b], from 1 (the same) to 21 (black on white),
// whichever of the two is lighter.
export function contrastRatio(first, second) {
  const [lighter, darker] = [relativeLuminance(first), relativeLuminance(second)].sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

// Returns the colour [r, g, b] that `top` drawn with opacity `alpha` (0 to 1) over `bottom` shows.
export function blend(top, alpha, bottom) {
  return top.map((channel, i) => Math.round(alpha * channel + (1 - alpha) * bottom[i]));
}

// Returns what the `box` { left, top, right, bottom } (inclusive) of a decoded picture shows: its
// `background`, the colour most of its pixels have, its `ink`, the pixel that stands out from that
// background the most, and the contrast `ratio` of the two. Antialiasing blends only a glyph's
// edges, so text of any weight reaches its full colour somewhere in the box.
export function inkOnBackground(picture, box) {
  const counts = new Map();
  const pixels = [];
  for (let y = box.top; y <= box.bottom; y += 1) {
    for (let x = box.left; x <= box.right; x += 1) {
      const at = (y * picture.width + x) * 4;
      const pixel = [picture.data[at], picture.data[at + 1], picture.data[at + 2]];
      const key = pixel.join(",");
      counts.set(key, (counts.get(key) ?? 0) + 1);
      pixels.push(pixel);
    }
  }
  const [mostCommon] = [...counts.entries()].reduce((best, entry) => (entry[1] > best[1] ? entry : best));
  const background = mostCommon.split(",").map(Number);
  let ink = background;
  let ratio = 1;
  for (const pixel of pixels) {
    const found = contrastRatio(pixel, background);
    if (found > ratio) [ink, ratio] = [pixel, found];
  }
  return { background, ink, ratio };
}
