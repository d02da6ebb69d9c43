// pictures OUT_DIR
//
// Takes the README's pictures of the live dashboard with the sample cards, on a virtual X screen
// of its own: OUT_DIR/dashboard-selected.png, the window with a card selected by a click, and
// OUT_DIR/dashboard-details.png, that card's details opened with Enter. Each picture is written
// whole or not at all. Exits 1 with one line on standard error when a picture cannot be taken.

import { mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { PNG } from "pngjs";

import { ROOT, startDashboard, startVirtualScreen } from "./lib/live.mjs";
import { readLayoutFacts } from "./lib/layout-facts.mjs";
import { cardGrid } from "./lib/picture.mjs";

// The card the pictures select: the sample card with the longest note.
const SELECTED_CARD = 1;

const [outDir] = process.argv.slice(2);
if (!outDir) {
  console.error("usage: pictures OUT_DIR");
  process.exit(2);
}

function save(picture, name) {
  const out = path.join(outDir, name);
  const draft = path.join(outDir, `.${name}.${process.pid}.draft`);
  writeFileSync(draft, PNG.sync.write(picture), { flag: "wx" });
  renameSync(draft, out);
  console.log(out);
}

const work = mkdtempSync(path.join(tmpdir(), "dashboard-pictures-"));
const screen = await startVirtualScreen(1280, 1024);
let dashboard = null;
let status = 0;
try {
  dashboard = await startDashboard({ display: screen.display, eventsFile: path.join(work, "events.log") });
  const { columns, theme } = await readLayoutFacts(path.join(ROOT, "crates/app/ui/dashboard.slint"));
  const { rows } = cardGrid(await dashboard.picture(), theme.light["grid-background"]);
  const row = rows[Math.floor(SELECTED_CARD / columns)];
  const card = row.cards[SELECTED_CARD % columns];
  dashboard.click(Math.round((card.left + card.right) / 2), Math.round((row.top + row.bottom) / 2));
  await dashboard.waitForEvent(`selected ${SELECTED_CARD}`);
  dashboard.pointAt(2000, 2000);
  save(await dashboard.picture(), "dashboard-selected.png");
  dashboard.key("Return");
  await dashboard.waitForEvent(`details-opened ${SELECTED_CARD}`);
  save(await dashboard.picture(), "dashboard-details.png");
} catch (error) {
  console.error(`pictures: ${error.message.split("\n")[0]}`);
  status = 1;
} finally {
  await dashboard?.stop();
  await screen.stop();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
