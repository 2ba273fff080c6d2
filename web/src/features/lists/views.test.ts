import { describe, expect, it } from "vitest";
import { DEFAULT_LAYOUT_CONFIG, type ListView } from "@pylo/contract";
import { customColumns, displayedView, latestSaver } from "./viewsModel";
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
    expect(
      customColumns(view("a", { layoutConfig: { ...DEFAULT_LAYOUT_CONFIG, table: { columns, groupBy: null } } })),
    ).toEqual(["custom.1", "custom.2"]);
    expect(customColumns(view("a"))).toEqual([]);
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
