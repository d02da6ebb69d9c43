// The cards' images in the live dashboard: each file decoded once, and reused by the next refresh
// while it does not change; and the runtime's images of decoded pixels, which the render makes too.

import { statSync } from "node:fs";

import * as slint from "slint-ui";

import { decodeImageFile, imageLoader } from "./images.mjs";

// Slint copies the pixels of an image each time a card is given them; an image it made itself
// is shared instead. Passing the pixels through this holder makes one.
// It is made with the window, which needs the display, and compiled then rather than on import:
// the program checks the runtime's environment (SLINT_STYLE) first, which a compile reads.
let imageHolder;
// Makes the holder of the images, once a window can be made.
export function startImageHolder() {
  const { ImageHolder } = slint.loadSource(
    "export component ImageHolder inherits Window { in-out property <image> image; }",
    "image-holder.slint",
  );
  imageHolder = new ImageHolder();
}
// Returns the runtime's image of `pixels` (see decodeImageFile), once startImageHolder() has run.
export function toSlintImage(pixels) {
  imageHolder.image = pixels;
  return imageHolder.image;
}

// The images of the last refresh by file, with what their file was when read: a refresh reuses
// an image whose file has not changed, and drops those no card shows any more.
let keptImages = new Map();

// Returns what identifies the content of `file` (a name, or the bytes of one): its device, inode,
// size and times; or null when it cannot be looked at.
export function fileVersion(file) {
  try {
    const status = statSync(file, { bigint: true });
    return `${status.dev}:${status.ino}:${status.size}:${status.mtimeNs}:${status.ctimeNs}`;
  } catch {
    return null;
  }
}

// Returns a loader for one refresh: `load(file)` gives the image of `file` (a name, or the bytes
// of one), or throws an Error saying why it cannot. The image of a file unchanged since the last
// refresh is the one shown then; any other is read and decoded once, however many cards show it.
// `load.keep()` ends the refresh: its images are those the next one may reuse.
export function refreshImageLoader(limits) {
  const decode = imageLoader(toSlintImage, limits);
  const used = new Map();
  const load = (file) => {
    const key = typeof file === "string" ? file : `bytes ${file.toString("hex")}`;
    if (!used.has(key)) {
      const version = fileVersion(file);
      const kept = keptImages.get(key);
      if (version !== null && kept?.version === version) {
        used.set(key, kept);
      } else {
        try {
          used.set(key, { version, image: decode(file) });
        } catch (error) {
          used.set(key, { error });
        }
      }
    }
    const { image, error } = used.get(key);
    if (error) throw error;
    return image;
  };
  load.keep = () => {
    keptImages = new Map([...used].filter(([, entry]) => entry.image !== undefined));
  };
  return load;
}

// How many images, decoded or failed, the window of a folder remembers at most: a failure or a
// small picture holds few pixels, but each costs its entry.
export const RECENT_IMAGES = 4096;

// Returns `load(file)` for the cards of a folder, asked for as they come into view: the image
// of `file` (a name, or the bytes of one, made by `convert` from its pixels), or throws an Error
// saying why it cannot. `load.startView()` says that the cards of a new view are about to be asked
// for. An image is decoded again only when its file changed or it was dropped: the images kept
// hold at most `limits.max_total_image_pixels` decoded pixels and are at most `entries`, the least
// recently asked for dropped first, but never one asked for since the last startView(), whose
// card is in view; when those alone are past the bounds, they are kept and the rest dropped. So
// scrolling through a hundred thousand photos holds the pictures of a few screens, not of all.
export function recentImageLoader(limits, { convert = toSlintImage, entries = RECENT_IMAGES } = {}) {
  const recent = new Map(); // In the order asked for, the oldest first.
  let inView = new Set();
  let keptPixels = 0;
  const drop = (key) => {
    keptPixels -= recent.get(key).pixels;
    recent.delete(key);
  };
  const load = (file) => {
    const key = typeof file === "string" ? file : `bytes ${file.toString("hex")}`;
    const version = fileVersion(file);
    let entry = recent.get(key);
    if (entry === undefined || entry.version !== version) {
      try {
        const pixels = decodeImageFile(file, limits);
        entry = { version, image: convert(pixels), pixels: pixels.width * pixels.height };
      } catch (error) {
        entry = { version, error, pixels: 0 };
      }
    }
    if (recent.has(key)) drop(key);
    recent.set(key, entry);
    keptPixels += entry.pixels;
    inView.add(key);
    // Those asked for since startView() came last, so the oldest is never in view unless all are.
    for (const oldest of recent.keys()) {
      if ((keptPixels <= limits.max_total_image_pixels && recent.size <= entries) || inView.has(oldest)) break;
      drop(oldest);
    }
    if (entry.error) throw entry.error;
    return entry.image;
  };
  load.startView = () => {
    inView = new Set();
  };
  return load;
}
