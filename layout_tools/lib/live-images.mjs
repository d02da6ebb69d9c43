// The cards' images in the live dashboard: each file decoded once, and reused by the next refresh
// while it does not change.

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
function toSlintImage(pixels) {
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

// How many decoded images the window of a folder keeps: those of several screens of cards.
export const RECENT_IMAGES = 256;

// Returns `load(file)` for the cards of a folder, asked for as they come into view: the image
// of `file` (a name, or the bytes of one), or throws an Error saying why it cannot. An image is
// decoded again only when its file changed or it is no longer among the `keep` images asked for
// last, so that scrolling through a hundred thousand cards holds a few screens of pictures.
export function recentImageLoader(limits, keep = RECENT_IMAGES) {
  const recent = new Map();
  return (file) => {
    const key = typeof file === "string" ? file : `bytes ${file.toString("hex")}`;
    const version = fileVersion(file);
    let entry = recent.get(key);
    if (entry === undefined || entry.version !== version) {
      try {
        entry = { version, image: toSlintImage(decodeImageFile(file, limits)) };
      } catch (error) {
        entry = { version, error };
      }
    }
    // The one asked for last goes last, so the oldest is the first.
    recent.delete(key);
    recent.set(key, entry);
    if (recent.size > keep) recent.delete(recent.keys().next().value);
    if (entry.error) throw entry.error;
    return entry.image;
  };
}
