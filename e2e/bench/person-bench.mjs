// Measures the person profile in Chromium against the local API server: a person with 2,000
// interactions (a chat export imported as a user does), 20 stations and a place in three lists,
// opened in the app from a fresh session that has loaded the start page and settled. From the
// answer of people.get to the first frame showing the profile's name and overview, with the page
// cross-fade and without it. Prints the median and 95th percentile.
//
//   node e2e/bench/person-bench.mjs [--runs 20]

import { CROSS_FADE, figureLine, option, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "20"));
const MESSAGES = 2000;
const STATIONS = 20;
const NAME = "Viola Beschäftigt";

/** A chat export of `count` messages, one every three hours back from now, in the phone's 12-hour form. */
function chatExport(count) {
  const lines = [];
  const start = Date.now() - count * 3 * 3_600_000;
  for (let i = 0; i < count; i++) {
    const at = new Date(start + i * 3 * 3_600_000);
    const hour = at.getHours() % 12 || 12;
    const stamp = `${at.getMonth() + 1}/${at.getDate()}/${String(at.getFullYear()).slice(2)}, ${hour}:${String(at.getMinutes()).padStart(2, "0")} ${at.getHours() < 12 ? "AM" : "PM"}`;
    lines.push(`${stamp} - ${i % 2 ? "Anna Becker" : NAME}: Nachricht ${i + 1} zum Projekt`);
  }
  return `${lines.join("\n")}\n`;
}

async function busyPerson(stack) {
  const { id } = await stack.call("people/create", { displayName: NAME, email: "viola@beschaeftigt.example" });
  const imported = await stack.call("whatsapp/importChatExport", {
    personId: id,
    text: chatExport(MESSAGES),
    ownName: "Anna Becker",
  });
  for (let i = 0; i < STATIONS; i++) {
    await stack.call("people/addStation", {
      personId: id,
      company: `Station ${i + 1} GmbH`,
      role: "Beraterin",
      from: `${2000 + i}-01`,
      ...(i < STATIONS - 1 ? { to: `${2001 + i}-01` } : {}),
      description: "Projektarbeit",
    });
  }
  for (const name of ["Beirat", "Investoren", "Alumni"]) {
    const list = await stack.call("lists/create", { name: `${name} Messung`, subjectType: "person" });
    await stack.call("lists/addMembers", { listId: list.id, subjectIds: [id] });
  }
  return { id, created: imported.created };
}

// In the page: the paint of the first frame showing the profile's name and its overview.
function profilePainted(name) {
  return window.__bench.whenShown(() =>
    document.querySelector("h1")?.textContent === name && document.querySelector('[role="tabpanel"] *') ? name : null,
  );
}

async function main() {
  const stack = await startStack({ seed: {} });
  try {
    const person = await busyPerson(stack);
    const shown = CROSS_FADE.map(() => []);
    for (let r = 0; r < RUNS; r++) {
      for (const [i, { crossFade }] of CROSS_FADE.entries()) {
        const { context, page } = await stack.openWarm("/heute", { crossFade });
        const painted = page.evaluate(profilePainted, NAME);
        await page.evaluate((to) => window.__bench.go(to), `/personen/${person.id}`);
        shown[i].push(await sinceAnswer(page, "people/get", (await painted).painted));
        await context.close();
      }
    }
    console.log(`person profile, ${person.created} interactions imported, ${STATIONS} stations, 3 lists, ${RUNS} runs`);
    for (const [i, { label }] of CROSS_FADE.entries())
      console.log(figureLine(`people.get answer -> profile painted${label}`, shown[i], "≤ 100 ms"));
  } finally {
    await stack.close();
  }
}

await main();
