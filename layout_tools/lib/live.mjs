// Driving the live dashboard as a person would, on a virtual X screen of its own: real pointer
// moves, clicks and key presses through xdotool, and pictures of the window through ImageMagick.
// Every process started here runs under `timeout`, so none outlives its bound even when the
// program that started it is killed.

import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";

import { PNG } from "pngjs";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const DASHBOARD = path.join(ROOT, "scripts/dashboard");

// Longest a virtual screen or a dashboard may live unless told otherwise (a measurement's may
// live longer), and how long each gets to start.
const PROCESS_LIMIT_SECONDS = 240;
const SERVER_START_MS = 10_000;
const WINDOW_START_MS = 30_000;
// Longest one xdotool or ImageMagick command may take.
const COMMAND_LIMIT_MS = 10_000;
// How often a picture is taken while waiting for the window to settle, and for how long.
const LOOK_INTERVAL_MS = 150;
const SETTLE_LIMIT_MS = 10_000;

// Starts `command` with `args` under `timeout`, ended after `limitSeconds`, in a process group of
// its own. Returns the child with `stop()`, which ends the group and resolves once the child has
// exited, and `exited`, which resolves to the child's exit status once it has exited.
export function startBounded(command, args, options, limitSeconds = PROCESS_LIMIT_SECONDS) {
  const child = spawn("timeout", ["--kill-after=5", String(limitSeconds), command, ...args], {
    ...options,
    detached: true,
  });
  const exited = new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("exit", resolve);
  });
  child.exited = exited.then(() => child.exitCode);
  child.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // The group is already gone.
      }
      const killer = setTimeout(() => {
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {
          // The group is already gone.
        }
      }, 3000);
      await exited;
      clearTimeout(killer);
    }
  };
  return child;
}

// Resolves once `isDone()` returns a truthy value, to that value; rejects after `limitMs` with an
// error saying that `what` did not happen.
export async function waitFor(isDone, what, limitMs = 10_000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const done = await isDone();
    if (done) return done;
    if (Date.now() > deadline) throw new Error(`${what} did not happen within ${limitMs / 1000}s`);
    await sleep(50);
  }
}

// Starts a virtual X screen of `width` x `height` pixels on a display number that the server
// picks itself, ended after `limitSeconds`. Resolves to { display: ":N", stop() }. The server does
// not reset when its last client goes, so that one screen can take one dashboard after another.
export async function startVirtualScreen(width, height, limitSeconds = PROCESS_LIMIT_SECONDS) {
  const server = startBounded(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-noreset"],
    {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    },
    limitSeconds,
  );
  let said = "";
  server.stdio[3].on("data", (chunk) => {
    said += chunk;
  });
  let log = "";
  server.stderr.on("data", (chunk) => {
    log += chunk;
  });
  try {
    const number = await waitFor(() => said.match(/^(\d+)\n/)?.[1], "Xvfb's start", SERVER_START_MS);
    return { display: `:${number}`, stop: () => server.stop() };
  } catch (error) {
    await server.stop();
    throw new Error(`${error.message}: ${log.trim().split("\n").at(-1) ?? ""}`);
  }
}

// Runs xdotool with `args` on `display` and returns what it printed.
export function xdotool(display, ...args) {
  return execFileSync("xdotool", args, {
    encoding: "utf8",
    env: { ...process.env, DISPLAY: display },
    timeout: COMMAND_LIMIT_MS,
    stdio: ["ignore", "pipe", "pipe"],
  });
}

// Returns a picture of window `windowId` on `display`, decoded: { width, height, data (RGBA) }.
export function pictureOf(display, windowId) {
  const png = execFileSync("import", ["-window", windowId, "-strip", "PNG24:-"], {
    env: { ...process.env, DISPLAY: display },
    timeout: COMMAND_LIMIT_MS,
    maxBuffer: 1 << 28,
    stdio: ["ignore", "pipe", "pipe"],
  });
  return PNG.sync.read(png);
}

// Resolves to a picture of the window once it has stopped changing: two pictures in a row are
// the same.
export async function settledPictureOf(display, windowId) {
  let previous = pictureOf(display, windowId);
  const deadline = Date.now() + SETTLE_LIMIT_MS;
  for (;;) {
    await sleep(LOOK_INTERVAL_MS);
    const current = pictureOf(display, windowId);
    if (current.data.equals(previous.data)) return current;
    if (Date.now() > deadline) throw new Error(`the window kept changing for ${SETTLE_LIMIT_MS / 1000}s`);
    previous = current;
  }
}

// Returns the id of the dashboard's window on `display`, titled `title`, or undefined while there
// is none. xdotool's own search by name matches ASCII titles only: a window of the dashboard's
// class is found by the title each has.
function windowOn(display, title = "Dashboard") {
  try {
    return xdotool(display, "search", "--class", "^dashboard$")
      .trim()
      .split("\n")
      .find((id) => id && xdotool(display, "getwindowname", id).replace(/\n$/, "") === title);
  } catch {
    return undefined;
  }
}

// Returns the process id of the dashboard itself, which `timeout` (process `timeoutPid`) runs.
function dashboardProcess(timeoutPid) {
  return Number(readFileSync(`/proc/${timeoutPid}/task/${timeoutPid}/children`, "utf8").trim().split(" ")[0]);
}

// Returns the resident size of process `pid`, in bytes.
export function residentBytes(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB$/m);
  return Number(line[1]) * 1024;
}

// Starts scripts/dashboard with `args` on `display`, its events appended to `eventsFile`, and
// waits until its window is shown, has the keyboard focus and the pointer is off it: until the
// events say "shown", or, when `logged` is false (an events file that the dashboard is to
// refuse), until the window is there. `escapedName`, when given, is a last argument written with
// "\xHH" for bytes that are not UTF-8: the shell turns it into those bytes, which an argument
// from Node cannot hold. `fileSizeLimitKiB`, when given, bounds each file the dashboard writes
// (`ulimit -f`); `limitSeconds` bounds its life. Resolves to a session: { windowId, pid, events(),
// waitForEvent(line), stderr(), running(), pointAt(x, y), click(x, y), key(name), picture(),
// exited, stop() }; coordinates are the window's, `pid` is that of the dashboard's own process,
// `running()` says whether it still runs with its window, and `exited` resolves to the
// dashboard's exit status once it has exited.
export async function startDashboard({
  display,
  args = [],
  env = {},
  eventsFile,
  logged = true,
  escapedName,
  fileSizeLimitKiB,
  windowTitle,
  limitSeconds = PROCESS_LIMIT_SECONDS,
}) {
  const wrapper =
    'ulimit -f "$FILE_SIZE_LIMIT"; [[ -z $ESCAPED_NAME ]] || set -- "$@" "$(printf %b "$ESCAPED_NAME")"; exec "$0" "$@"';
  const dashboard = startBounded(
    "bash",
    ["-c", wrapper, DASHBOARD, "--events", eventsFile, ...args],
    {
      env: {
        ...process.env,
        ...env,
        DISPLAY: display,
        ESCAPED_NAME: escapedName ?? "",
        FILE_SIZE_LIMIT: String(fileSizeLimitKiB ?? "unlimited"),
      },
      stdio: ["ignore", "ignore", "pipe"],
    },
    limitSeconds,
  );
  let stderr = "";
  dashboard.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  const events = () =>
    logged && existsSync(eventsFile) ? readFileSync(eventsFile, "utf8").split("\n").filter(Boolean) : [];
  // Resolves once an event line passes `isWanted`; rejects when the dashboard exits first.
  const waitForLine = (isWanted, what, limitMs) =>
    waitFor(
      () => {
        if (dashboard.exitCode !== null) throw new Error(`the dashboard exited (${dashboard.exitCode}) before ${what}`);
        return events().some(isWanted);
      },
      what,
      limitMs,
    );
  const waitForEvent = (line, limitMs) => waitForLine((seen) => seen === line, `event "${line}"`, limitMs);
  try {
    if (logged) await waitForLine((line) => line.startsWith("shown "), "the dashboard's window", WINDOW_START_MS);
    const windowId = await waitFor(
      () => {
        if (dashboard.exitCode !== null)
          throw new Error(`the dashboard exited (${dashboard.exitCode}) before its window showed`);
        return windowOn(display, windowTitle);
      },
      "the dashboard's window",
      WINDOW_START_MS,
    );
    xdotool(display, "windowfocus", "--sync", windowId);
    const { width, height } = JSON.parse(
      xdotool(display, "getdisplaygeometry").replace(/^(\d+) (\d+)\s*$/, '{"width": $1, "height": $2}'),
    );
    xdotool(display, "mousemove", String(width - 1), String(height - 1));
    return {
      windowId,
      pid: dashboardProcess(dashboard.pid),
      events,
      running: () => dashboard.exitCode === null && windowOn(display, windowTitle) === windowId,
      waitForEvent,
      stderr: () => stderr,
      pointAt: (x, y) => xdotool(display, "mousemove", "--window", windowId, String(x), String(y)),
      click: (x, y) => xdotool(display, "mousemove", "--window", windowId, String(x), String(y), "click", "1"),
      key: (name) => xdotool(display, "key", "--clearmodifiers", name),
      picture: () => settledPictureOf(display, windowId),
      exited: dashboard.exited,
      stop: () => dashboard.stop(),
    };
  } catch (error) {
    await dashboard.stop();
    throw new Error(`${error.message}\n${stderr}`);
  }
}
