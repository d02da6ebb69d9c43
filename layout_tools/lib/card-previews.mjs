// Running card_previews, the program that gives each card of a cards file the preview and state
// that the view model computes.

import { execFile, execFileSync } from "node:child_process";

// Longest card_previews may take on one cards file.
export const CARD_PREVIEWS_LIMIT_MS = 30_000;

// Returns the first line of `text` that is not blank, or "" when there is none.
function firstLine(text) {
  return text.split("\n").find((line) => line.trim() !== "") ?? "";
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
      `cannot ask ${cardPreviews} for the image limits: ${firstLine(String(error.stderr ?? "")) || error.message}`,
    );
  }
}

// Resolves to { rows, warnings }: the rows that `cardPreviews` prints for `cardsFile` (see
// card_rows.hpp) and the lines it printed on standard error about cards it could still show,
// without blocking the caller's event loop. Rejects with an Error whose message is one line saying why:
// card_previews' own line about the cards file without its program name, or what stopped it.
export function readRows(cardPreviews, cardsFile) {
  return new Promise((resolve, reject) => {
    execFile(
      cardPreviews,
      [cardsFile],
      { encoding: "utf8", maxBuffer: 1 << 30, timeout: CARD_PREVIEWS_LIMIT_MS, killSignal: "SIGKILL" },
      (error, stdout, stderr) => {
        if (error === null) {
          try {
            resolve({ rows: JSON.parse(stdout), warnings: stderr.split("\n").filter((line) => line.trim() !== "") });
          } catch (parseError) {
            reject(new Error(`${cardPreviews} printed no rows: ${parseError.message}`));
          }
          return;
        }
        const said = firstLine(stderr).replace(/^card_previews: /, "");
        if (said !== "") reject(new Error(said));
        else if (error.killed)
          reject(new Error(`card_previews did not finish within ${CARD_PREVIEWS_LIMIT_MS / 1000}s on ${cardsFile}`));
        else reject(new Error(`cannot run ${cardPreviews}: ${error.message}`));
      },
    );
  });
}
