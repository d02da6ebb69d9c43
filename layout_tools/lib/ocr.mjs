// Reading text back from pictures of the dashboard, with tesseract.

import { execFileSync } from "node:child_process";
import path from "node:path";

import { writeEnlargedCrop } from "./picture.mjs";

// How many times larger than on screen text is read: far more reliably than at its own size.
const OCR_SCALE = 3;
// A bound on a hung reader, not on its speed: on a loaded machine of two cores one reading has
// taken more than 30 s.
const OCR_LIMIT_MS = 120_000;

// Returns the words tesseract reads in `box` of `picture`, in tesseract's `language` (eng, deu,
// ara); the enlarged crop is written in `dir`.
export function wordsIn(picture, box, dir, language = "eng") {
  const crop = path.join(dir, "ocr-crop.png");
  writeEnlargedCrop(picture, box, OCR_SCALE, crop);
  const text = execFileSync("tesseract", [crop, "stdout", "-l", language, "--psm", "6"], {
    encoding: "utf8",
    timeout: OCR_LIMIT_MS,
    // One thread: tesseract's own threads only compete with the tests running beside it, and
    // on a loaded machine make each reading slower, not faster.
    env: { ...process.env, OMP_THREAD_LIMIT: "1" },
    stdio: ["ignore", "pipe", "ignore"],
  });
  return text.split(/[^\p{L}\p{N}]+/u).filter(Boolean);
}
