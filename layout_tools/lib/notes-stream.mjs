// Running card_previews --stream on a folder of notes: its cards as they stream in, then, when it
// watches the folder, each change, and the details of one card when asked for.

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

// Starts `cardPreviews` on `folder` (a name, or the bytes of one; `runner`, the program that takes
// an escaped name as run-on-escaped-name does, runs it for the bytes) in `order`, watching it
// when `watch`. Calls, as lines come: `onCards(rows)` with cards to show, new or changed;
// `onRemoved(gone)` with notes that are gone; `onLoaded(count)` once the whole folder is read;
// `onDetails(details)` with each answer to `askDetails`; `onWarning(line)` with each line that
// card_previews prints on standard error; and `onEnd(reason)` once, with one line, when it
// stops before `stop()` is called. Returns { askDetails(id), stop() }: `askDetails` asks for the
// notes of the note `id` (see noteId in folder-cards.mjs), `stop` ends it.
export function streamNotes({ cardPreviews, runner, folder, order, watch }, handlers) {
  const options = ["--stream", ...(watch ? ["--watch"] : []), "--sort", order];
  const child =
    typeof folder === "string"
      ? spawn(cardPreviews, [...options, "--", folder], { stdio: ["pipe", "pipe", "pipe"] })
      : spawn(runner, [folder.name, ...options], {
          stdio: ["pipe", "pipe", "pipe"],
          env: { ...process.env, RAW_NAME_PROGRAM: cardPreviews },
        });
  let stopped = false;
  let lastWarning = "";
  child.stdin.on("error", () => {});
  createInterface({ input: child.stderr }).on("line", (line) => {
    lastWarning = line;
    handlers.onWarning(line);
  });
  createInterface({ input: child.stdout, crlfDelay: Infinity }).on("line", (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch (error) {
      handlers.onWarning(`${cardPreviews} wrote a line that is not JSON: ${error.message}`);
      return;
    }
    if (message.cards) handlers.onCards(message.cards);
    else if (message.removed) handlers.onRemoved(message.removed);
    else if (message.loaded !== undefined) handlers.onLoaded(message.loaded);
    else if (message.details) handlers.onDetails(message.details);
  });
  child.on("error", (error) => {
    if (!stopped) handlers.onEnd(`cannot run ${cardPreviews}: ${error.message}`);
    stopped = true;
  });
  child.on("exit", (status, signal) => {
    if (stopped) return;
    stopped = true;
    const said = lastWarning.replace(/^card_previews: /, "");
    handlers.onEnd(said || `card_previews stopped (${signal ?? `status ${status}`})`);
  });
  return {
    askDetails(id) {
      const hex = id.includes(".") ? Buffer.from(id).toString("hex") : id;
      if (!stopped) child.stdin.write(`details ${hex}\n`);
    },
    stop() {
      stopped = true;
      child.stdin.end();
      child.kill();
    },
  };
}
