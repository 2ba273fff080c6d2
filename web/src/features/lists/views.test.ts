import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_LAYOUT_CONFIG, type LayoutConfig, type ListView } from "@pylo/contract";
import {
  activeGrouping,
  customColumns,
  displayedView,
  latestSaver,
  layoutDraft,
  withColumn,
  withGrouping,
} from "./viewsModel";
import { hiddenSelected } from "./membersModel";

const view = (id: string, changes: Partial<ListView> = {}): ListView => ({
  id,
  name: id,
  defaultLayout: "table",
  layoutConfig: null,
  extraFilter: null,
  sort: null,
  teamVisible: false,
  isMine: true,
  readOnly: false,
  ...changes,
});

describe("displayed view", () => {
  const views = [view("a"), view("b")];
  it.each([
    ["the chosen view", "b", "b"],
    ["the first view when none is chosen", null, "a"],
    ["the first view when the chosen one is gone", "deleted", "a"],
  ])("is %s", (_reason, chosen, expected) => {
    expect(displayedView(views, chosen)?.id).toBe(expected);
  });

  it("is none for a list without views", () => {
    expect(displayedView([], "a")).toBeUndefined();
  });

  it("sends only the custom columns of the table layout", () => {
    const columns = ["name", "custom.1", "company", "custom.2"];
    expect(customColumns({ ...DEFAULT_LAYOUT_CONFIG, table: { columns, groupBy: null } })).toEqual([
      "custom.1",
      "custom.2",
    ]);
    expect(customColumns(DEFAULT_LAYOUT_CONFIG)).toEqual([]);
  });
});

describe("saving filters into a view", () => {
  it("runs one save at a time and stores the latest of the changes made meanwhile", async () => {
    const stored: string[] = [];
    const pending: (() => void)[] = [];
    const save = latestSaver(
      (value: string) =>
        new Promise<void>((resolve) =>
          pending.push(() => {
            stored.push(value);
            resolve();
          }),
        ),
      () => {},
    );
    const settled = new Promise((r) => setTimeout(r, 0));
    const done = save("a");
    void save("ab");
    void save("abc");
    expect(pending).toHaveLength(1);
    pending.shift()!();
    await settled;
    expect(pending).toHaveLength(1);
    pending.shift()!();
    await done;
    expect(stored).toEqual(["a", "abc"]);
  });

  it("reports a failed save and goes on with the next one", async () => {
    const errors: unknown[] = [];
    const stored: string[] = [];
    const save = latestSaver(
      async (value: string) => {
        if (value === "bad") throw new Error("refused");
        stored.push(value);
      },
      (e) => errors.push(e),
    );
    await save("bad");
    await save("good");
    expect([errors.length, stored]).toEqual([1, ["good"]]);
  });
});

describe("bulk actions after filtering", () => {
  it("counts the selected members the page no longer shows", () => {
    expect(hiddenSelected(new Set(["1", "2", "3"]), [{ id: "2" }])).toBe(2);
  });
});

describe("layout changes", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A server that takes 100 ms per save and remembers what it stored, in order. */
  function slowServer(refuse?: (config: LayoutConfig) => boolean) {
    const stored: string[][] = [];
    let running = 0;
    let overlapped = false;
    const save = (config: LayoutConfig) =>
      new Promise<void>((resolve, reject) => {
        overlapped ||= ++running > 1;
        setTimeout(() => {
          running--;
          if (refuse?.(config)) return reject(new Error("refused"));
          stored.push(config.table.columns);
          resolve();
        }, 100);
      });
    return { stored, save, overlapped: () => overlapped };
  }

  it("shows two quick column toggles at once and saves them one after the other, the second with the first", async () => {
    const server = slowServer();
    const draft = layoutDraft(server.save, () => {});
    const first = withColumn(DEFAULT_LAYOUT_CONFIG, "custom.a", true)!;
    draft.change(first);
    draft.change(withColumn(draft.current()!, "custom.b", true)!);
    expect(draft.current()!.table.columns.slice(-2)).toEqual(["custom.a", "custom.b"]);
    await vi.advanceTimersByTimeAsync(250);
    expect(server.overlapped()).toBe(false);
    expect(server.stored.map((c) => c.slice(4))).toEqual([["custom.a"], ["custom.a", "custom.b"]]);
    expect(draft.current()).toBeNull();
  });

  it("gives the saved view back and reports once the last of the changes has failed", async () => {
    const errors: unknown[] = [];
    const server = slowServer((config) => config.table.groupBy === "tag");
    const draft = layoutDraft(server.save, (e) => errors.push(e));
    draft.change(withGrouping(undefined, DEFAULT_LAYOUT_CONFIG, "tag"));
    await vi.advanceTimersByTimeAsync(100);
    expect([errors.length, draft.current()]).toEqual([1, null]);
  });

  it("keeps a layout on the page only for a view the user may not change", async () => {
    const draft = layoutDraft(null, () => {});
    draft.change(withGrouping(undefined, DEFAULT_LAYOUT_CONFIG, "company"));
    await vi.advanceTimersByTimeAsync(1000);
    expect(draft.current()!.table.groupBy).toBe("company");
  });

  it("refuses a thirteenth column before anything is saved", () => {
    const columns = Array.from({ length: 12 }, (_, i) => `c${i}`);
    const full = { ...DEFAULT_LAYOUT_CONFIG, table: { columns, groupBy: null } };
    expect(withColumn(full, "custom.x", true)).toBeNull();
    expect(withColumn(full, "c3", false)!.table.columns).toHaveLength(11);
  });

  it.each([
    ["the table's grouping in the table layout", "table", "company"],
    ["the board's grouping in the board layout", "board", "stage"],
  ] as const)("groups by %s", (_reason, defaultLayout, expected) => {
    const config = { ...DEFAULT_LAYOUT_CONFIG, table: { ...DEFAULT_LAYOUT_CONFIG.table, groupBy: "company" as const } };
    expect(activeGrouping(view("a", { defaultLayout }), config)).toBe(expected);
  });
});
