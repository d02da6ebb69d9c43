// --watch: refreshing the live dashboard when its cards file changes.

import { fileVersion } from "./live-images.mjs";

// How long the cards file must stay unchanged before --watch reads it: an editor's save is often
// several writes. A file that keeps changing is still read at least this often.
const WATCH_SETTLE_MS = 200;
const WATCH_LONGEST_WAIT_MS = 1000;
// How often --watch looks at the cards file.
const WATCH_INTERVAL_MS = 100;

// Refreshes once the cards file has stopped changing for WATCH_SETTLE_MS, and at least every
// WATCH_LONGEST_WAIT_MS while it keeps changing. The file is looked at by its name every
// WATCH_INTERVAL_MS, rather than through its folder's change notices: so a link at the name is
// followed anew each time, and a file or a folder that is removed and made again is picked up
// once it is back.
export function watchCards(cardsFile, refresh) {
  let seen = fileVersion(cardsFile);
  let settling = null;
  let firstUnread = null;
  const readNow = () => {
    settling = null;
    firstUnread = null;
    refresh();
  };
  setInterval(() => {
    const version = fileVersion(cardsFile);
    if (version === seen) return;
    seen = version;
    firstUnread ??= Date.now();
    clearTimeout(settling);
    const waited = Date.now() - firstUnread;
    settling = setTimeout(readNow, Math.max(0, Math.min(WATCH_SETTLE_MS, WATCH_LONGEST_WAIT_MS - waited)));
  }, WATCH_INTERVAL_MS);
}
