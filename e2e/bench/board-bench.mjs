// Measures the kanban board in Chromium against the local API server: a list of 500 people in
// four stages. From the list page's answer to the 500 cards painted; while a card is dragged, each
// move over another column until its highlight is painted; a drop until the card is painted in
// its new column. Prints medians and 95th percentiles in ms (a frame is 16 ms).
//
//   node e2e/bench/board-bench.mjs [--runs 3]

import { median, option, sinceAnswer, startStack, summary } from "./support.mjs";

const RUNS = Number(option("--runs", "3"));
const CARDS = 500;
const MOVES = 40;

// In the page: drag the first card over the columns in turn, timing each highlight; then drop it
// on the last column and time until it is painted there.
async function dragAround({ moves }) {
  const { paint } = window.__bench;
  const columns = [...document.querySelectorAll("section[data-group]")];
  const card = columns[0].querySelector("[data-card]");
  const data = new DataTransfer();
  card.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
  const over = [];
  for (let i = 0; i < moves; i++) {
    const column = columns[(i + 1) % columns.length];
    const start = performance.now();
    column.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
    over.push((await paint()) - start);
  }
  const target = columns.at(-1);
  const start = performance.now();
  target.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data }));
  while (!target.querySelector(`[data-card="${card.dataset.card}"]`)) await paint();
  const drop = (await paint()) - start;
  return { over, drop };
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_PEOPLE: String(CARDS + 100) } });
  const rpc = stack.call;
  try {
    const { id: listId } = await rpc("lists/create", { name: "Board-Messung", subjectType: "person" });
    const people = await rpc("people/list", { limit: 100, offset: 0, sort: "name" }).then(async (first) => {
      const all = [...first];
      for (let offset = 100; all.length < CARDS; offset += 100) {
        const page = await rpc("people/list", { limit: 100, offset, sort: "name" });
        if (page.length === 0) break;
        all.push(...page);
      }
      return all.slice(0, CARDS);
    });
    for (let i = 0; i < people.length; i += 500) {
      await rpc("lists/addMembers", { listId, subjectIds: people.slice(i, i + 500).map((p) => p.id) });
    }
    for (const name of ["Erstkontakt", "Gespräch", "Angebot", "Zusage"])
      await rpc("lists/createStage", { listId, name });
    const { stages } = await rpc("lists/stages", { listId });
    for (const [i, person] of people.entries()) {
      await rpc("lists/moveToStage", { listId, subjectId: person.id, stageId: stages[i % stages.length].id });
    }
    await rpc("views/create", {
      listId,
      name: "Board",
      defaultLayout: "board",
      layoutConfig: { table: { columns: ["name"] }, board: { title: "name", groupBy: "stage" } },
    });

    const shown = [];
    const over = [];
    const drops = [];
    const script = [];
    const layout = [];
    for (let r = 0; r < RUNS; r++) {
      const { context, page } = await stack.openWarm("/heute");
      const cards = page.evaluate(
        (n) => window.__bench.whenShown(() => (document.querySelectorAll("[data-card]").length >= n ? n : null)),
        people.length,
      );
      await page.evaluate((to) => window.__bench.go(to), `/listen/${listId}`);
      // The board asks for the whole list once the view is known: the last answer before the paint.
      shown.push(await sinceAnswer(page, "lists/get", (await cards).painted));
      // The browser's own accounting splits the drag's time into script and style/layout work.
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      const before = await metrics(cdp);
      const result = await page.evaluate(dragAround, { moves: MOVES });
      const after = await metrics(cdp);
      script.push(((after.ScriptDuration - before.ScriptDuration) * 1000) / (MOVES + 1));
      layout.push(
        ((after.LayoutDuration + after.RecalcStyleDuration - before.LayoutDuration - before.RecalcStyleDuration) *
          1000) /
          (MOVES + 1),
      );
      over.push(...result.over);
      drops.push(result.drop);
      await context.close();
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(`kanban board, ${people.length} cards in ${stages.length} stages, ${RUNS} runs`);
    console.log(`  lists.get answer -> cards painted:        ${summary(shown)}`);
    console.log(`  drag over a column -> highlight painted:  ${summary(over)}`);
    console.log(`  of a move or drop, script (median run):   ${ms(median(script))}`);
    console.log(`  of a move or drop, style and layout:      ${ms(median(layout))}`);
    console.log(`  drop -> card painted in its column:       ${summary(drops)}`);
  } finally {
    await stack.close();
  }
}

await main();
