// The events file of the live dashboard: one line for each thing that happens in the window.

import { closeSync, constants, fstatSync, ftruncateSync, openSync, writeSync } from "node:fs";

import { escapedBytes, oneLine, printable } from "./printable.mjs";

// What a failure to open the events file says, by its error code.
const EVENTS_OPEN_FAILURES = {
  ELOOP: "is a link, which is not followed",
  ENXIO: "is not a regular file",
  EISDIR: "is a folder",
  ENOENT: "its folder does not exist",
  ENOTDIR: "its folder does not exist",
  EACCES: "cannot be written (permission denied)",
};

// What a failed write to the events file says, by its error code.
const EVENTS_WRITE_FAILURES = {
  ENOSPC: "the disk is full",
  EDQUOT: "the disk quota is used up",
  EFBIG: "is as large as this process may make a file",
  EIO: "an input or output error",
};

// Returns a descriptor of the events file, opened to append, or null after one warning line when
// it cannot be: a link at its name is not followed, and a FIFO, a device or a folder is refused
// before anything waits on it or is written to it.
function openEventsFile(file) {
  let fd;
  try {
    fd = openSync(
      file,
      constants.O_WRONLY |
        constants.O_APPEND |
        constants.O_CREAT |
        constants.O_NOFOLLOW |
        constants.O_NONBLOCK |
        constants.O_NOCTTY,
      0o644,
    );
  } catch (error) {
    warnEventsLost(file, EVENTS_OPEN_FAILURES[error.code] ?? error.message);
    return null;
  }
  if (!fstatSync(fd).isFile()) {
    closeSync(fd);
    warnEventsLost(file, "is not a regular file");
    return null;
  }
  return fd;
}

// Says in one line that the events file `file` takes no more events, and why.
function warnEventsLost(file, reason) {
  console.error(
    printable(
      `dashboard: warning: --events ${typeof file === "string" ? file : escapedBytes(file)}: ${oneLine(reason)}; events are not logged, the window goes on`,
    ),
  );
}

let eventsFile;
let eventsFd = null;

// Logs each event from now on to the events file `file`: see logEvent.
export function openEventsLog(file) {
  eventsFile = file;
  eventsFd = openEventsFile(file);
}

// Appends one event line to the events file. A write that fails ends the logging with one
// warning line, and takes back what it wrote of its line, so the file holds whole lines only;
// the window goes on.
export function logEvent(...words) {
  if (eventsFd === null) return;
  const line = Buffer.from(`${words.join(" ")}\n`);
  const sizeBefore = fstatSync(eventsFd).size;
  try {
    for (let written = 0; written < line.length; ) written += writeSync(eventsFd, line, written);
  } catch (error) {
    try {
      ftruncateSync(eventsFd, sizeBefore);
    } catch {
      // What could not be written cannot be taken back either; the warning below still holds.
    }
    closeSync(eventsFd);
    eventsFd = null;
    warnEventsLost(eventsFile, EVENTS_WRITE_FAILURES[error.code] ?? error.message);
  }
}
