// Reading a file that something outside the program may have put there: only a regular file, only
// up to a size, and never waiting on a FIFO or a device.

import { closeSync, constants, fstatSync, openSync, readSync } from "node:fs";

// A file that is refused or cannot be read, with the reason as its message (naming the file).
export class FileError extends Error {}

// What an errno of open(2) means for the file the user named.
const OPEN_REASONS = {
  ENOENT: "does not exist",
  ENOTDIR: "does not exist",
  ELOOP: "is a symbolic link",
  EACCES: "cannot be read (permission denied)",
};

// Returns { bytes, stats } of the regular file `file`: all its bytes, and its fstat(2) facts as
// bigints (mtimeNs and all). The file is opened without blocking, so a FIFO is refused at once
// rather than waited on; a folder, FIFO, socket or device is refused, and so is a file of more
// than `maxBytes` bytes, before any of it is read. A symbolic link at `file` itself is refused
// unless `followLinks`. Throws a FileError that names `file` and the reason.
export function readBounded(file, maxBytes, { followLinks = false } = {}) {
  const flags = constants.O_RDONLY | constants.O_NONBLOCK | (followLinks ? 0 : constants.O_NOFOLLOW);
  let fd;
  try {
    fd = openSync(file, flags);
  } catch (error) {
    throw new FileError(`${file} ${OPEN_REASONS[error.code] ?? `cannot be opened (${error.code})`}`);
  }
  try {
    const stats = fstatSync(fd, { bigint: true });
    if (!stats.isFile()) throw new FileError(`${file} is not a regular file`);
    if (stats.size > BigInt(maxBytes)) throw new FileError(`${file} is larger than ${maxBytes} bytes`);
    const bytes = Buffer.alloc(Number(stats.size));
    let got = 0;
    for (let read = -1; got < bytes.length && read !== 0; got += read) {
      read = readSync(fd, bytes, got, bytes.length - got, got);
    }
    if (got !== bytes.length) throw new FileError(`${file} became shorter while it was read`);
    return { bytes, stats };
  } catch (error) {
    if (error instanceof FileError) throw error;
    throw new FileError(`${file} cannot be read (${error.code ?? error.message})`);
  } finally {
    closeSync(fd);
  }
}
