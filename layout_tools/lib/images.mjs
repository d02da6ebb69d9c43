// Decoding the cards' images, each file once, refusing what card_previews would refuse should a
// file change after it was checked.

import { closeSync, constants, fstatSync, openSync, readSync } from "node:fs";

import jpeg from "jpeg-js";
import { PNG } from "pngjs";

import { printable } from "./printable.mjs";

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// Returns the bytes of the regular file at `file`, at most `limits.max_image_file_bytes` of them.
// Throws an Error saying what is wrong: a FIFO is opened without waiting for a writer and, like
// a device or a directory, refused before anything is read.
function readImageFile(file, limits) {
  const fd = openSync(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOCTTY);
  try {
    const status = fstatSync(fd);
    if (!status.isFile()) throw new Error("is not a regular file");
    if (status.size > limits.max_image_file_bytes) throw new Error("is larger than the limit for an image");
    const bytes = Buffer.alloc(status.size);
    let filled = 0;
    while (filled < bytes.length) {
      const count = readSync(fd, bytes, filled, bytes.length - filled, null);
      if (count === 0) break;
      filled += count;
    }
    return bytes.subarray(0, filled);
  } finally {
    closeSync(fd);
  }
}

// Returns the pixels of the PNG `bytes` as { width, height, data } with 4 bytes (RGBA) a pixel,
// `data` a Uint8ClampedArray over the decoded bytes. The runtime takes pixels of any other array
// type too, but then never frees them: each image it is given stays in memory, which a picture
// replaced on every refresh turns into unbounded growth. Throws when the header is not a PNG's or
// declares more than `limits.max_image_pixels`, or more than `pixelsLeft`, before decoding.
function decodePng(bytes, limits, pixelsLeft) {
  if (bytes.length < 24 || !bytes.subarray(0, 8).equals(PNG_SIGNATURE) || bytes.toString("latin1", 12, 16) !== "IHDR") {
    throw new Error("is neither a PNG nor a JPEG image (no PNG or JPEG header)");
  }
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  if (width * height > limits.max_image_pixels)
    throw new Error(`declares ${width}x${height} pixels, more than the limit`);
  if (width * height > pixelsLeft) throw pastTheTotal(limits);
  let png;
  try {
    png = PNG.sync.read(bytes);
  } catch (error) {
    throw new Error(`is a damaged PNG image: ${error.message}`);
  }
  return {
    width: png.width,
    height: png.height,
    data: new Uint8ClampedArray(png.data.buffer, png.data.byteOffset, png.data.length),
  };
}

// The error of an image that would take the images decoded together past their limit.
function pastTheTotal(limits) {
  const millions = Math.floor(limits.max_total_image_pixels / 1e6);
  return new Error(`would take the cards' images past the limit of ${millions} million pixels together`);
}

const JPEG_SIGNATURE = Buffer.from([0xff, 0xd8, 0xff]);

// Returns the pixels of the JPEG `bytes` as decodePng() does. Throws when it declares more than
// `limits.max_image_pixels` or `pixelsLeft` (jpeg-js reads the frame header first, before it
// allocates the pixels) or cannot be decoded.
function decodeJpeg(bytes, limits, pixelsLeft) {
  const most = Math.min(limits.max_image_pixels, pixelsLeft);
  let decoded;
  try {
    decoded = jpeg.decode(bytes, {
      useTArray: true,
      formatAsRGBA: true,
      maxResolutionInMP: most / 1e6,
      // A 4096x4096 picture's three planes and its RGBA pixels, with room to spare.
      maxMemoryUsageInMB: Math.ceil((limits.max_image_pixels * 8) / 2 ** 20),
    });
  } catch (error) {
    if (most < limits.max_image_pixels && error.message.startsWith("maxResolutionInMP")) throw pastTheTotal(limits);
    throw new Error(`is a JPEG image that cannot be decoded: ${error.message}`);
  }
  return {
    width: decoded.width,
    height: decoded.height,
    data: new Uint8ClampedArray(decoded.data.buffer, decoded.data.byteOffset, decoded.data.length),
  };
}

// Returns the pixels of the PNG or JPEG image at `file` (see decodePng), after the checks of
// `limits`; one that declares more than `pixelsLeft` pixels is refused before it is decoded.
// Throws an Error saying why it cannot.
export function decodeImageFile(file, limits, pixelsLeft = Infinity) {
  const bytes = readImageFile(file, limits);
  if (bytes.subarray(0, 3).equals(JPEG_SIGNATURE)) return decodeJpeg(bytes, limits, pixelsLeft);
  return decodePng(bytes, limits, pixelsLeft);
}

// Returns a loader: `load(file)` gives the pixels of the PNG or JPEG at `file` (as `convert(pixels)`
// makes them), or throws an Error saying why it cannot. Each file is read, decoded and converted
// once, however often it is asked for; a failure is remembered as well. `limits` are those of
// card_previews --limits (see readImageLimits in card-previews.mjs), applied again when the file
// is decoded, should it have changed since card_previews looked at it; the files it decodes
// declare at most `limits.max_total_image_pixels` together, each past that refused undecoded.
export function imageLoader(convert, limits) {
  const loaded = new Map();
  let pixelsLeft = limits.max_total_image_pixels;
  return (file) => {
    if (!loaded.has(file)) {
      try {
        const pixels = decodeImageFile(file, limits, pixelsLeft);
        pixelsLeft -= pixels.width * pixels.height;
        loaded.set(file, { image: convert(pixels) });
      } catch (error) {
        loaded.set(file, { error });
      }
    }
    const { image, error } = loaded.get(file);
    if (error) throw error;
    return image;
  };
}

// Returns the image loader that toSlintRows (rows.mjs) takes for `rows`, the rows of the cards
// file `cardsName`: the image of card `index` that `load(image)` gives, or undefined, the card
// then showing no image, after one warning line from `program` naming the file, the card, its
// image and why it cannot be shown.
export function cardImageOrNone(program, cardsName, rows, load) {
  return (image, index) => {
    try {
      return load(image);
    } catch (error) {
      const title = rows.cards[index].title;
      console.error(
        printable(
          `${program}: warning: ${cardsName}: cards[${index}] "${title}": image "${image}" cannot be shown (${error.message}); the card shows no image`,
        ),
      );
      return undefined;
    }
  };
}
