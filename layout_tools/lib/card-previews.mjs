// Running card_previews, the program that gives each card of a cards file the preview and state
// that the view model computes.

import { execFile, execFileSync } from "node:child_process";

// Longest card_previews may take on one cards file.
export const CARD_PREVIEWS_LIMIT_MS = 30_000;

// Returns the last line of `text` that is not blank, or "" when there is none.
function lastLine(text) {
  return text.split("\n").findLast((line) => line.trim() !== "") ?? "";
}

// Returns the limits that `cardPreviews` applies to the cards' images (card_previews --limits):
// { max_image_file_bytes, max_image_pixels, max_total_image_pixels }. Throws an Error saying why
// when it cannot tell them.
export function readImageLimits(cardPreviews) {
  try {
    return JSON.parse(
      execFileSync(cardPreviews, ["--limits"], {
        encoding: "utf8",
        timeout: CARD_PREVIEWS_LIMIT_MS,
        stdio: ["ignore", "pipe", "pipe"],
      }),
    );
  } catch (error) {
    throw new Error(
      `cannot ask ${cardPreviews} for the image limits: ${lastLine(String(error.stderr ?? "")) || error.message}`,
    );
  }
}

// Resolves to { rows, warnings }: the rows that `cardPreviews` prints for `cardsFile` (see
// card_rows.hpp) and the lines it printed on standard error about cards it could still show,
// without blocking the caller's event loop. Rejects with an Error whose message is one line saying why:
// card_previews' own line about the cards file without its program name, or what stopped it,
// such as running for longer than `limitMs`.
export function readRows(cardPreviews, cardsFile, limitMs = CARD_PREVIEWS_LIMIT_MS) {
  return new Promise((resolve, reject) => {
    execFile(
      cardPreviews,
      [cardsFile],
      { encoding: "utf8", maxBuffer: 1 << 30, timeout: limitMs, killSignal: "SIGKILL" },
      (error, stdout, stderr) => {
        if (error === null) {
          try {
            resolve({ rows: JSON.parse(stdout), warnings: stderr.split("\n").filter((line) => line.trim() !== "") });
          } catch (parseError) {
            reject(new Error(`${cardPreviews} printed no rows: ${parseError.message}`));
          }
          return;
        }
        // card_previews' reason comes last, after any warnings about the cards' images; a program
        // that ran out of time may have printed a warning too, but the time limit is the reason.
        const said = lastLine(stderr).replace(/^card_previews: /, "");
        if (error.killed) reject(new Error(`card_previews did not finish within ${limitMs / 1000}s on ${cardsFile}`));
        else if (said !== "") reject(new Error(said));
        else reject(new Error(`cannot run ${cardPreviews}: ${error.message}`));
      },
    );
  });
}
