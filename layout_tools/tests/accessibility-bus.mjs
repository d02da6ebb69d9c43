// The desktop's accessibility bus (AT-SPI) for a test of the live window, as a desktop with a
// screen reader on has it. The test runs under dbus-run-session, which gives the test, the bus
// launcher, the dashboard and the reader one session bus.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync } from "node:fs";

import { startBounded, waitFor } from "../lib/live.mjs";
import { scratchDir } from "./helpers.mjs";

const BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher";
// Longest one dbus-send may take.
const COMMAND_LIMIT_MS = 20_000;

function dbusSend(...args) {
  return execFileSync("dbus-send", ["--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", ...args], {
    encoding: "utf8",
    timeout: COMMAND_LIMIT_MS,
    stdio: ["ignore", "pipe", "pipe"],
  });
}

// Starts the accessibility bus for the test `t`, and tells applications that a screen reader
// listens, as a desktop does when one is on: the toolkit publishes its tree only then.
export async function startAccessibilityBus(t) {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, "no session bus: run this test under dbus-run-session");
  // The bus's socket goes into the runtime folder, shared by every session of the user unless
  // each has its own: two test runs at once would take each other's.
  const runtime = scratchDir(t);
  chmodSync(runtime, 0o700);
  const launcher = startBounded(BUS_LAUNCHER, ["--launch-immediately"], {
    stdio: "ignore",
    env: { ...process.env, XDG_RUNTIME_DIR: runtime },
  });
  t.after(() => launcher.stop());
  await waitFor(() => {
    try {
      return dbusSend("org.a11y.Bus.GetAddress").includes("unix:");
    } catch {
      return false;
    }
  }, "the accessibility bus's start");
  for (const property of ["IsEnabled", "ScreenReaderEnabled"]) {
    dbusSend(
      "org.freedesktop.DBus.Properties.Set",
      "string:org.a11y.Status",
      `string:${property}`,
      "variant:boolean:true",
    );
  }
}
