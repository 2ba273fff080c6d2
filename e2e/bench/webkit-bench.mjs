// Measures screens in WebKitGTK, the desktop program's engine: its MiniBrowser, driven through
// WebKitWebDriver on a virtual display, loads the browser build against the local API server with
// 5,000 companies, 20,000 people and the person and list of the person and list benches, settles on
// the start page and opens the screen in the app: from the answer of companies.list to 50 rows
// painted, of people.get to the profile painted and of lists.get to 50 members painted, with the
// page cross-fade and without it, and each screen's floor (see `plainHtmlPaint`). Each run loads
// the start page afresh. MiniBrowser runs with the
// program's own engine settings: classic scroll bars and compositing only what changed. Prints the
// medians and 95th percentiles.
//
//   node e2e/bench/webkit-bench.mjs [--runs 10]

import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { busyPerson, NAME } from "./busy-person.mjs";
import { smartList } from "./smart-list.mjs";
import {
  CROSS_FADE,
  figureLine,
  floorLine,
  framePaint,
  loadWatch,
  option,
  plainHtmlPaint,
  ratio,
  startStack,
  stopGroup,
} from "./support.mjs";
import { startDisplay, startWebKit } from "./webkit.mjs";

const RUNS = Number(option("--runs", "10"));
const MINIBROWSER = process.env.PYLO_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser";

/** MiniBrowser at 1440×900, with the engine settings the program sets in code. */
async function startMiniBrowser(display) {
  // GTK reads the kind of scroll bars from its settings file.
  const config = await mkdtemp(join(tmpdir(), "pylo-webkit-bench-"));
  await mkdir(join(config, "gtk-4.0"));
  await writeFile(join(config, "gtk-4.0", "settings.ini"), "[Settings]\ngtk-overlay-scrolling=false\n");
  const webkit = await startWebKit({
    display,
    binary: MINIBROWSER,
    args: ["--features=+UseDamagingInformationForCompositing"],
    env: { XDG_CONFIG_HOME: config },
  }).catch(async (error) => {
    await rm(config, { recursive: true, force: true });
    throw error;
  });
  await webkit.resize(1440, 900);
  return {
    ...webkit,
    close: async () => {
      await webkit.close();
      await rm(config, { recursive: true, force: true });
    },
  };
}

// In the page, once it has loaded: waits for the start page's heading and a quiet while.
const SETTLE = `const done = arguments[arguments.length - 1];
  const wait = () => (document.querySelector("main h1") ? setTimeout(done, 2000) : setTimeout(wait, 100));
  wait();`;

// In the page: opens `path` inside the app (a link to it, else a history push the router sees) and
// answers the time from the last answer of `procedure` to the paint of the first frame in which
// the expression `shown` (script text) holds (`framePaint`).
const openScreen = (shown) => `const [crossFade, path, procedure, done] = arguments;
  if (!crossFade) delete Document.prototype.startViewTransition;
  const paint = ${framePaint};
  const shows = () => ${shown};
  const observer = new MutationObserver(() => {
    if (!shows()) return;
    observer.disconnect();
    paint().then((painted) => {
      const answered = performance.getEntriesByType("resource")
        .filter((e) => e.name.includes("/rpc/" + procedure) && e.responseEnd > 0 && e.responseEnd <= painted)
        .map((e) => e.responseEnd).at(-1);
      done(painted - answered);
    });
  });
  observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  const link = document.querySelector(\`a[href="\${path}"]\`);
  if (link) link.click();
  else {
    const index = (history.state?.__TSR_index ?? 0) + 1;
    history.pushState({ ...history.state, __TSR_index: index }, "", path);
  }`;

const FLOOR = `const done = arguments[arguments.length - 1];
  (${plainHtmlPaint})(${framePaint}, arguments[0]).then(done);`;

/**
 * Each run loads the start page afresh, settles and opens the screen; answers the figures per
 * cross-fade mode, and the floor of the screen last shown.
 */
async function measure(webkit, webUrl, screen, load) {
  const figures = CROSS_FADE.map(() => []);
  const floor = [];
  for (let r = 0; r < RUNS; r++) {
    load.sample();
    for (const [i, { crossFade }] of CROSS_FADE.entries()) {
      await webkit.go(`${webUrl}/heute`);
      await webkit.jsAsync(SETTLE);
      figures[i].push(await webkit.jsAsync(openScreen(screen.shown), crossFade, screen.path, screen.procedure));
    }
    floor.push(await webkit.jsAsync(FLOOR, "main"));
  }
  return { figures, floor };
}

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_COMPANIES: "5000", PYLO_SEED_PEOPLE: "20000" } });
  let display;
  let webkit;
  try {
    const person = await busyPerson(stack);
    const listId = await smartList(stack);
    display = await startDisplay();
    webkit = await startMiniBrowser(display.display);
    await webkit.go(`${stack.webUrl}/login`);
    await webkit.js("localStorage.setItem('pylo.session-token', arguments[0]);", stack.token);
    const load = loadWatch();
    const companies = await measure(
      webkit,
      stack.webUrl,
      {
        path: "/companies",
        procedure: "companies/list",
        shown: `document.querySelectorAll("tbody tr").length >= 50`,
      },
      load,
    );
    const profile = await measure(
      webkit,
      stack.webUrl,
      {
        path: `/personen/${person.id}`,
        procedure: "people/get",
        shown: `document.querySelector("h1")?.textContent === ${JSON.stringify(NAME)} &&
        !!document.querySelector('[role="tabpanel"] *')`,
      },
      load,
    );
    const members = await measure(
      webkit,
      stack.webUrl,
      {
        path: `/listen/${listId}`,
        procedure: "lists/get",
        shown: `document.querySelectorAll("tbody tr").length >= 50`,
      },
      load,
    );
    console.log(
      `WebKitGTK (MiniBrowser): 5,000 companies, a person of 2,000 interactions, a Smart List of 20,000 people; ${RUNS} runs`,
    );
    for (const [i, { label }] of CROSS_FADE.entries()) {
      console.log(
        figureLine(`companies.list answer -> 50 rows painted${label}`, companies.figures[i], "≤ 50 ms") +
          ratio(companies.figures[i], companies.floor),
      );
      console.log(
        figureLine(`people.get answer -> profile painted${label}`, profile.figures[i], "≤ 100 ms") +
          ratio(profile.figures[i], profile.floor),
      );
      console.log(
        figureLine(`lists.get answer -> 50 members painted${label}`, members.figures[i], "≤ 50 ms") +
          ratio(members.figures[i], members.floor),
      );
    }
    for (const [name, { floor }] of Object.entries({ companies, profile, members }))
      console.log(floorLine(floor, `${name} screen`));
    console.log(load.line());
  } finally {
    await webkit?.close();
    if (display) stopGroup(display.xvfb);
    await stack.close();
  }
}

await main();
