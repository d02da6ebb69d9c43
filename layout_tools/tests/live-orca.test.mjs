// What Debian's screen reader, Orca, says as a person drives the live window from the keyboard
// and the pointer: every step of a script, with 20 cards and with 200 (so that the grid's rows
// are made anew as it scrolls), in English and in Arabic, a mirrored window.
//
// How Orca runs here: under dbus-run-session, beside the accessibility bus that
// accessibility-bus.mjs starts, on the dashboard's virtual screen. Its home, its settings (-u)
// and the XDG folders are scratch folders of the test, so a person's own settings are never read
// or written. Speech stays on, as a person has it: Orca decides what to say only then. It goes to
// speech-dispatcher, started by Orca in the scratch folders with one output module of its own,
// the generic one running `true`: it says nothing and needs no sound device. What Orca says is
// read from its --debug-file, one "SPEECH OUTPUT: '...'" line per utterance.
//
// Only one Orca runs per user at a time (it refuses to start beside another), so the test takes
// the ctest resource lock "orca".

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { startBounded, waitFor, xdotool } from "../lib/live.mjs";
import { startAccessibilityBus } from "./accessibility-bus.mjs";
import { scratchDir } from "./helpers.mjs";
import { LIVE_TEST_LIMIT_MS, cardBoxes, openDashboard } from "./live-helpers.mjs";

// How long a step waits, once it heard what it waits for, for anything more Orca might say.
const SETTLE_MS = 600;
// Longest Orca may take to start and to speak after a step.
const ORCA_START_MS = 30_000;
const SPEECH_MS = 10_000;
const ORCA_EXIT_MS = 15_000;

// What the window says in each language: a card's place, a refresh, the details.
const WORDS = {
  en: {
    place: (number, count) => `${number} of ${count}`,
    noImage: "No image",
    // Between a card's title, state and preview.
    comma: ", ",
    refreshFailed: "Refresh failed: ",
    refreshed: (count) => `Refreshed: ${count} cards`,
    details: (title) => `Details of ${title}`,
    refresh: "Refresh",
    forward: "Right",
    title: "Dashboard",
  },
  // The grid mirrors: the next card in reading order is the one at the left.
  ar: {
    place: (number, count) => `${number} من ${count}`,
    noImage: "لا توجد صورة",
    comma: "، ",
    refreshFailed: "فشل التحديث: ",
    refreshed: (count) => `تم التحديث: ${count} بطاقة`,
    details: (title) => `تفاصيل ${title}`,
    refresh: "تحديث",
    forward: "Left",
    title: "لوحة المعلومات",
  },
};

function cardsText(count) {
  const cards = Array.from({ length: count }, (_, index) => ({
    title: `Card ${index}`,
    image: null,
    notes: [{ aux_text: "", body: `Note of card ${index}` }],
  }));
  return JSON.stringify({ cards });
}

// Starts Orca on `display` with settings and folders of its own under `dir`; resolves, once it
// listens, to { spoken() }: every utterance so far, in order.
async function startOrca(t, display, dir) {
  const home = path.join(dir, "home");
  const config = path.join(home, ".config");
  const runtime = path.join(dir, "runtime");
  const prefs = path.join(dir, "orca-settings");
  for (const folder of [path.join(config, "speech-dispatcher/modules"), runtime, prefs])
    mkdirSync(folder, { recursive: true, mode: 0o700 });
  // Orca's own defaults, with nothing of a person's.
  writeFileSync(
    path.join(prefs, "user-settings.conf"),
    JSON.stringify({
      general: {},
      pronunciations: {},
      keybindings: {},
      profiles: { default: { profile: ["Default", "default"] } },
    }),
  );
  writeFileSync(
    path.join(config, "speech-dispatcher/speechd.conf"),
    ['AddModule "silent" "sd_generic" "silent.conf"', "DefaultModule silent", "Timeout 5", ""].join("\n"),
  );
  writeFileSync(
    path.join(config, "speech-dispatcher/modules/silent.conf"),
    ['GenericExecuteSynth "true"', 'AddVoice "en" "MALE1" "silent"', ""].join("\n"),
  );
  // Orca writes its debug file through a buffer, in bursts of many lines, unless the file is a
  // terminal: it runs in one of script's, and writes its debug lines to that terminal, which
  // script copies to its standard output line by line.
  const command = ["orca", "-u", prefs, "--debug-file", "/dev/tty"].map(shellQuoted).join(" ");
  const orca = startBounded("script", ["--quiet", "--return", "--command", command, "/dev/null"], {
    stdio: ["ignore", "pipe", "ignore"],
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: home,
      XDG_CONFIG_HOME: config,
      XDG_DATA_HOME: path.join(home, ".local/share"),
      XDG_CACHE_HOME: path.join(home, ".cache"),
      XDG_RUNTIME_DIR: runtime,
    },
  });
  let debugLines = "";
  orca.stdout.on("data", (chunk) => {
    debugLines += chunk;
  });
  // Orca runs in a session of its own, script's terminal's, out of the process group that stop()
  // ends: it leaves as that terminal closes, and the next Orca may start only once it has.
  let orcaPid;
  t.after(async () => {
    await orca.stop();
    if (orcaPid !== undefined) {
      try {
        await waitFor(() => !existsSync(`/proc/${orcaPid}`), "Orca's exit", ORCA_EXIT_MS);
      } catch {
        process.kill(orcaPid, "SIGKILL");
      }
    }
    // speech-dispatcher leaves by itself once Orca is gone (Timeout above); this only hastens it.
    const pidFile = path.join(runtime, "speech-dispatcher/pid/speech-dispatcher.pid");
    if (existsSync(pidFile)) {
      try {
        process.kill(Number(readFileSync(pidFile, "utf8")));
      } catch {
        // Gone already.
      }
    }
  });
  const spoken = () =>
    [...debugLines.matchAll(/SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\{.*\}\r?$/gm)].map((match) => match[1]);
  await waitFor(() => spoken().includes("Screen reader on."), "Orca's start", ORCA_START_MS);
  // timeout runs script, which runs Orca.
  const childOf = (pid) =>
    Number(
      execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" })
        .trim()
        .split("\n")[0],
    );
  orcaPid = childOf(childOf(orca.pid));
  return { spoken };
}

// Returns `word` quoted for the shell.
function shellQuoted(word) {
  return `'${word.replaceAll("'", "'\\''")}'`;
}

// Returns the id of the root window of `display`.
function xwininfoRoot(display) {
  const info = execFileSync("xwininfo", ["-root"], { encoding: "utf8", env: { ...process.env, DISPLAY: display } });
  return info.match(/Window id: (0x[0-9a-f]+)/)[1];
}

// Returns what Orca said of `act()`: every utterance from the act on, once each of `wanted`
// (texts, or tests of one utterance) is among them and Orca has then been quiet for a moment.
async function heard(orca, act, wanted, what) {
  const before = orca.spoken().length;
  const since = () => orca.spoken().slice(before);
  const matches = (line, want) => (typeof want === "string" ? line.includes(want) : want(line));
  act();
  try {
    await waitFor(() => wanted.every((want) => since().some((line) => matches(line, want))), what, SPEECH_MS);
  } catch (error) {
    throw new Error(`${error.message}; Orca said: ${JSON.stringify(since())}`);
  }
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  return since();
}

// The cards Orca named in `lines`: their numbers.
function cardsNamed(lines) {
  return lines.flatMap((line) => [...line.matchAll(/\bCard (\d+)[,،]/g)].map((match) => Number(match[1])));
}

// Runs the moves of the script on `dashboard`: each step must say the card it selects, by name
// and by place, and no other card.
async function moves(t, dashboard, orca, words, count) {
  const selectedAfter = async (reported) => {
    await waitFor(
      () =>
        dashboard
          .events()
          .slice(reported)
          .some((line) => line.startsWith("selected ")),
      "a selection",
    );
    return Number(
      dashboard
        .events()
        .slice(reported)
        .findLast((line) => line.startsWith("selected "))
        .split(" ")[1],
    );
  };
  const step = async (name, act) => {
    await t.test(name, async () => {
      const reported = dashboard.events().length;
      const said = await heard(
        orca,
        act,
        [(line) => cardsNamed([line]).length > 0, (line) => /\d/.test(line) && cardsNamed([line]).length === 0],
        name,
      );
      const card = await selectedAfter(reported);
      const name0 = [`Card ${card}`, words.noImage, `Note of card ${card}`].join(words.comma);
      assert.deepEqual(cardsNamed(said), [card], `the cards Orca named: ${JSON.stringify(said)}`);
      assert.ok(
        said.some((line) => line.startsWith(name0)),
        `Orca did not say "${name0}": ${JSON.stringify(said)}`,
      );
      assert.ok(
        said.some((line) => line.startsWith(words.place(card + 1, count))),
        `Orca did not say the place "${words.place(card + 1, count)}": ${JSON.stringify(said)}`,
      );
      assert.ok(!said.some((line) => /frame/.test(line)), `Orca spoke of the window: ${JSON.stringify(said)}`);
    });
  };
  await step("Home selects the first card", () => dashboard.key("Home"));
  for (let move = 1; move <= 8; move += 1)
    await step(`${words.forward} (${move} of 8) selects the next card`, () => dashboard.key(words.forward));
  await step("End selects the last card", () => dashboard.key("End"));
  await step("Home selects the first card again", () => dashboard.key("Home"));
  await step("Page Down selects a card a page below", () => dashboard.key("Next"));
  const boxes = cardBoxes(await dashboard.picture());
  await step("a click on a card selects it", () =>
    dashboard.click(Math.round((boxes[1].left + boxes[1].right) / 2), Math.round((boxes[1].top + boxes[1].bottom) / 2)),
  );
}

// The rest of the script: a failed refresh and a good one, the details, Tab round the window.
async function refreshesDetailsAndTab(t, dashboard, orca, words, cardsFile, count) {
  const selected = () =>
    Number(
      dashboard
        .events()
        .findLast((line) => line.startsWith("selected "))
        .split(" ")[1],
    );
  const card = selected();
  const name = [`Card ${card}`, words.noImage, `Note of card ${card}`].join(words.comma);

  await t.test("a failed refresh is said with its whole reason, the focus left on the card", async () => {
    writeFileSync(cardsFile, '{"cards": [');
    const said = await heard(orca, () => dashboard.key("F5"), [words.refreshFailed], "the failed refresh");
    const failure = said.find((line) => line.includes(words.refreshFailed));
    assert.match(failure, /cards\.json: not valid JSON: parse error at line 1, column 12: .*unexpected end of input/);
    assert.ok(failure.startsWith(words.place(card + 1, count)), `said after the card's place: ${failure}`);
    assert.deepEqual(cardsNamed(said), [], `no card is said again: ${JSON.stringify(said)}`);
  });

  await t.test("the good refresh after it is said, with the number of cards", async () => {
    writeFileSync(cardsFile, cardsText(count));
    const said = await heard(orca, () => dashboard.key("F5"), [words.refreshed(count)], "the good refresh");
    assert.deepEqual(cardsNamed(said), [], `no card is said again: ${JSON.stringify(said)}`);
  });

  await t.test("a refresh that changes the number of cards says the new number", async () => {
    writeFileSync(cardsFile, cardsText(count + 1));
    await heard(orca, () => dashboard.key("F5"), [words.refreshed(count + 1)], "the new number");
    writeFileSync(cardsFile, cardsText(count));
    await heard(orca, () => dashboard.key("F5"), [words.refreshed(count)], "the number again");
  });

  await t.test("Enter says the details: the card's title, then its first note", async () => {
    const said = await heard(
      orca,
      () => dashboard.key("Return"),
      [words.details(`Card ${card}`), `Note of card ${card}`],
      "the details",
    );
    const title = said.findIndex((line) => line.includes(words.details(`Card ${card}`)));
    const note = said.findIndex((line) => line.includes(`Note of card ${card}`));
    assert.ok(title <= note, `the title before the note: ${JSON.stringify(said)}`);
  });

  await t.test("Escape closes the details and says the same card again", async () => {
    const said = await heard(orca, () => dashboard.key("Escape"), [name], "the card after the details");
    assert.deepEqual(cardsNamed(said), [card], `the cards Orca named: ${JSON.stringify(said)}`);
  });

  await t.test("Tab goes to Refresh and back to the card, each said", async () => {
    await heard(orca, () => dashboard.key("Tab"), [words.refresh], "Refresh");
    const back = await heard(orca, () => dashboard.key("Tab"), [name], "the card after Refresh");
    assert.deepEqual(cardsNamed(back), [card], `the cards Orca named: ${JSON.stringify(back)}`);
    await heard(orca, () => dashboard.key("shift+Tab"), [words.refresh], "Refresh again");
    await heard(orca, () => dashboard.key("shift+Tab"), [name], "the card again");
  });
}

// The filter, from the grid with a card selected: its field said by name, each new number of
// cards shown said with the focus left in the field, and Escape back to the selected card.
async function filter(t, dashboard, orca, count) {
  const card = Number(
    dashboard
      .events()
      .findLast((line) => line.startsWith("selected "))
      .split(" ")[1],
  );
  const name = `Card ${card}, No image, Note of card ${card}`;
  const fromTheField = (said) => {
    assert.deepEqual(cardsNamed(said), [], `no card is said: ${JSON.stringify(said)}`);
    assert.ok(!said.some((line) => line.includes("Refreshed")), `a refresh is said: ${JSON.stringify(said)}`);
  };

  await t.test("Ctrl+F says the filter's field by its name", async () => {
    const said = await heard(orca, () => dashboard.key("ctrl+f"), ["Filter cards"], "the filter's field");
    fromTheField(said);
  });

  await t.test("typing that leaves fewer cards says the new number, and deleting it says it again", async () => {
    // Cards 1 and 10 to 19 hold a 1.
    const fewer = await heard(orca, () => dashboard.key("1"), [`11 of ${count} cards shown`], "the fewer cards");
    fromTheField(fewer);
    const all = await heard(orca, () => dashboard.key("BackSpace"), [`${count} of ${count} cards shown`], "all cards");
    fromTheField(all);
  });

  await t.test("Escape clears the filter and says the selected card again", async () => {
    const said = await heard(orca, () => dashboard.key("Escape"), [name, `${card + 1} of ${count}.`], "the card");
    assert.deepEqual(cardsNamed(said), [card], `the cards Orca named: ${JSON.stringify(said)}`);
  });
}

for (const language of ["en", "ar"]) {
  for (const count of [20, 200]) {
    test(
      `Orca says every step in ${language === "en" ? "English" : "Arabic"} with ${count} cards`,
      { timeout: LIVE_TEST_LIMIT_MS },
      async (t) => {
        await startAccessibilityBus(t);
        const dir = scratchDir(t);
        const cardsFile = path.join(dir, "cards.json");
        writeFileSync(cardsFile, cardsText(count));
        const env = language === "en" ? {} : { LANGUAGE: "ar" };
        const dashboard = await openDashboard(t, { args: [cardsFile], env, windowTitle: WORDS[language].title });
        const orca = await startOrca(t, dashboard.display, dir);
        // The window is given the keyboard anew once Orca listens, as a desktop does as a
        // person comes back to it: Orca follows the window it saw become active.
        const root = xwininfoRoot(dashboard.display);
        xdotool(dashboard.display, "windowfocus", "--sync", root);
        await heard(
          orca,
          () => xdotool(dashboard.display, "windowfocus", "--sync", dashboard.windowId),
          [(line) => line.endsWith("frame.")],
          "the window",
        );
        await moves(t, dashboard, orca, WORDS[language], count);
        // The rest of the script does not depend on how many cards there are.
        if (count === 20) await refreshesDetailsAndTab(t, dashboard, orca, WORDS[language], cardsFile, count);
        if (count === 20 && language === "en") await filter(t, dashboard, orca, count);
      },
    );
  }
}
