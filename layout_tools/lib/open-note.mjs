// Opening a note in the desktop's default application.

import { spawn } from "node:child_process";
import path from "node:path";

// Opens the file `file` (an absolute path) with xdg-open, given it as its one argument, never
// through a shell: an absolute path starts with "/", so no name can read as an option. Calls
// `failed(reason)` with one line when xdg-open cannot be run or exits with a failure.
export function openNote(file, failed) {
  if (!path.isAbsolute(file)) throw new Error(`openNote needs an absolute path, got ${file}`);
  const opener = spawn("xdg-open", [file], { stdio: ["ignore", "ignore", "pipe"], detached: true });
  let said = "";
  opener.stderr.on("data", (chunk) => {
    said = (said + chunk).slice(-500);
  });
  let started = true;
  opener.on("error", (error) => {
    started = false;
    failed(`cannot run xdg-open: ${error.message}`);
  });
  // On "close", not "exit": only once its standard error is closed has all it said been read.
  opener.on("close", (status, signal) => {
    if (started && status !== 0) {
      const ending = signal === null ? `it exited with status ${status}` : `it was stopped by ${signal}`;
      const reason = said.trim().split("\n").at(-1) || ending;
      failed(`xdg-open could not open it: ${reason}`);
    }
  });
  opener.unref();
}
