import { act, render, renderHook, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { counted, formatCount, m } from "../../messages";
import { withLocale } from "../../ui/testLocale";
import { paginationModel } from "./pagination";
import { Pagination } from "./Pagination";
import { PeopleTable, type PeopleTableRow } from "./PeopleTable";
import { skeletonBarWidth } from "./TableSkeleton";
import { useRowSelection } from "./useRowSelection";

withLocale("de");

const IDS = ["a", "b", "c", "d", "e"];

function selectionHook(initial: string[], orderedIds = IDS) {
  let selected = new Set(initial);
  const hook = renderHook(
    ({ sel }) => useRowSelection({ selected: sel, orderedIds, onSelectedChange: (n) => (selected = n) }),
    {
      initialProps: { sel: selected as ReadonlySet<string> },
    },
  );
  // Each step acts on the newest selection, as a screen would after re-rendering.
  const step = (fn: (s: ReturnType<typeof useRowSelection>) => void) => {
    act(() => fn(hook.result.current));
    hook.rerender({ sel: selected });
  };
  return { step, selected: () => [...selected].sort() };
}

describe("useRowSelection", () => {
  type Step = ["click" | "shift", string, boolean] | ["all", boolean];
  it.each<[string, string[], Step[], string[], string[]?]>([
    ["a plain click ticks one row", [], [["click", "b", true]], ["b"]],
    [
      "Shift after a click adds the range downwards",
      [],
      [
        ["click", "b", true],
        ["shift", "d", true],
      ],
      ["b", "c", "d"],
    ],
    [
      "Shift after a click adds the range upwards",
      [],
      [
        ["click", "d", true],
        ["shift", "a", true],
      ],
      ["a", "b", "c", "d"],
    ],
    // The range is added even when the Shift-clicked box was ticked and is now unticked.
    [
      "Shift adds whatever the box's new state",
      ["c"],
      [
        ["click", "a", true],
        ["shift", "c", false],
      ],
      ["a", "b", "c"],
    ],
    ["Shift as the very first click selects only that row", [], [["shift", "c", true]], ["c"]],
    [
      "the first Shift-click becomes the anchor",
      [],
      [
        ["shift", "b", true],
        ["shift", "d", true],
      ],
      ["b", "c", "d"],
    ],
    ["unticking removes the row", ["a", "b"], [["click", "a", false]], ["b"]],
    ["header tick adds the shown rows to other pages' rows", ["x"], [["all", true]], ["a", "b", "c", "d", "e", "x"]],
    ["header untick removes only the shown rows", ["a", "x", "y"], [["all", false]], ["x", "y"]],
    [
      "Shift after select-all ranges from the last shown row",
      [],
      [
        ["all", true],
        ["click", "c", false],
        ["shift", "a", true],
      ],
      ["a", "b", "c", "d", "e"],
    ],
  ])("%s", (_, initial, steps, expected) => {
    const { step, selected } = selectionHook(initial);
    for (const s of steps) {
      if (s[0] === "all") step((h) => h.setAllVisible(s[1]));
      else {
        const [kind, id, checked] = s;
        step((h) => {
          h.notePointerEvent({ shiftKey: kind === "shift" });
          h.toggleRow(id, checked);
        });
      }
    }
    expect(selected()).toEqual(expected);
  });

  it("a Shift-click whose anchor is on another page selects only the clicked row", () => {
    let selected = new Set(["a"]);
    const { result, rerender } = renderHook(
      ({ ids, sel }) => useRowSelection({ selected: sel, orderedIds: ids, onSelectedChange: (n) => (selected = n) }),
      { initialProps: { ids: ["a", "b", "c"], sel: selected as ReadonlySet<string> } },
    );
    act(() => result.current.toggleRow("a", true));
    // The screen pages on: same hook, other rows shown.
    rerender({ ids: ["d", "e", "f"], sel: selected });
    act(() => {
      result.current.notePointerEvent({ shiftKey: true });
      result.current.toggleRow("f", true);
    });
    expect([...selected].sort()).toEqual(["a", "f"]);
  });

  it.each([
    [[], [], false],
    [["a", "b"], ["a"], false],
    [["a", "b"], ["a", "b", "x"], true],
  ])("allSelected for shown %j and selected %j is %s", (shown, sel, expected) => {
    const { result } = renderHook(() =>
      useRowSelection({ selected: new Set(sel), orderedIds: shown, onSelectedChange: () => {} }),
    );
    expect(result.current.allSelected).toBe(expected);
  });
});

describe("Pagination", () => {
  const units = { unitLabel: "Personen", countLabel: (n: number) => m.people_count(counted(n)) };

  it.each([
    [
      { total: 0, offset: 0, limit: 50 },
      { kind: "count", total: 0 },
    ],
    [
      { total: 30, offset: 0, limit: 50 },
      { kind: "count", total: 30 },
    ],
    [
      { total: 120, offset: 100, limit: 50 },
      { kind: "pager", page: 3, pages: 3, from: 101, to: 120, hasPrevious: true, hasNext: false },
    ],
    [
      { total: 120, offset: 0, limit: 50 },
      { kind: "pager", page: 1, pages: 3, from: 1, to: 50, hasPrevious: false, hasNext: true, nextOffset: 50 },
    ],
    [
      { total: 120, offset: 30, limit: 50 },
      { kind: "pager", previousOffset: 0 },
    ],
    [
      { offset: 0, limit: 50, currentCount: 50 },
      { kind: "pager", page: 1, pages: null, hasNext: true },
    ],
    [
      { offset: 50, limit: 50, currentCount: 20 },
      { kind: "pager", page: 2, pages: null, hasNext: false, hasPrevious: true },
    ],
    [{ offset: 0, limit: 50, currentCount: 20 }, { kind: "hidden" }],
    // Past the end (an old link, a list that shrank): back leads to the last page, not one page back.
    [
      { total: 207, offset: 10000, limit: 50 },
      { kind: "pager", pastEnd: true, hasNext: false, hasPrevious: true, previousOffset: 200 },
    ],
    [
      { total: 0, offset: 100, limit: 50 },
      { kind: "pager", pastEnd: true, previousOffset: 0 },
    ],
    [
      { total: 200, offset: 150, limit: 50 },
      { kind: "pager", pastEnd: false, to: 200, previousOffset: 100 },
    ],
  ])("%j gives %j", (input, expected) => {
    expect(paginationModel(input)).toMatchObject(expected);
  });

  it("shows the range in German figures and pages with its buttons", async () => {
    const onOffsetChange = vi.fn();
    render(<Pagination total={1234} offset={50} limit={50} onOffsetChange={onOffsetChange} {...units} />);
    expect(screen.getByText("51–100 von 1.234")).toBeTruthy();
    expect(screen.getByText("2 / 25")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Nächste Seite" }));
    await userEvent.click(screen.getByRole("button", { name: "Vorherige Seite" }));
    expect(onOffsetChange.mock.calls).toEqual([[100], [0]]);
  });

  it.each([
    [{ total: 0 }, "0 Personen", 0],
    [{ total: 1 }, "1 Person", 0],
    [{ total: 120, offset: 100 }, "101–120 von 120", 2],
    [{ total: 207, offset: 10000 }, "Keine Einträge ab 10.001 — 207 insgesamt", 2],
  ])("%j", (props, text, buttons) => {
    render(<Pagination offset={0} limit={50} onOffsetChange={() => {}} {...units} {...props} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryAllByRole("button")).toHaveLength(buttons);
    if (buttons)
      expect((screen.getByRole("button", { name: "Nächste Seite" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("cannot page while busy", () => {
    render(<Pagination total={200} offset={50} limit={50} busy onOffsetChange={() => {}} {...units} />);
    for (const b of screen.getAllByRole("button")) expect((b as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("German counts", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1234, "1.234"],
    [1234567, "1.234.567"],
  ])("%i is written %s", (n, text) => {
    expect(formatCount(n)).toBe(text);
  });
});

describe("PeopleTable", () => {
  const rows: PeopleTableRow[] = [
    { id: "p1", displayName: "Anna Albers", primaryEmail: "anna@x.example", score: 82, canDelete: true },
    { id: "p2", displayName: "Bert Brandt", canDelete: false, origin: "team" },
  ];

  it("shows the count, the fallbacks and the origin badge", () => {
    render(<PeopleTable people={rows} totalCount={1234} />);
    expect(screen.getByText("1.234 Personen")).toBeTruthy();
    const bert = screen.getByText("Bert Brandt").closest("tr")!;
    // Empty name line and empty cells show the same mark.
    expect(new Set(bert.textContent!.match(/[–—]/g))).toEqual(new Set(["–"]));
    expect(within(bert).getByText("Team")).toBeTruthy();
    expect(within(screen.getByText("Anna Albers").closest("tr")!).getByText("anna@x.example")).toBeTruthy();
  });

  it("measures its box before its rows come in, and shows them only in the columns that fit", () => {
    // Measuring a box that already holds its rows would lay all of them out on the spot.
    const rowsWhenMeasured: number[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        disconnect() {}
      },
    );
    const width = vi.spyOn(Element.prototype, "clientWidth", "get").mockImplementation(function (this: Element) {
      rowsWhenMeasured.push(this.querySelectorAll("tbody tr").length);
      return 400;
    });
    try {
      render(<PeopleTable people={rows} />);
      expect(rowsWhenMeasured).toEqual([0]);
      const headers = screen.getAllByRole("columnheader").map((th) => th.textContent);
      expect(headers).toContain("Zuletzt");
      expect(headers).not.toContain("Location");
      expect(screen.getAllByRole("row")).toHaveLength(1 + rows.length);
    } finally {
      width.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it("waits for its rows laid out: a still row across the fitted columns, then the rows with no second measure", () => {
    const measures: number[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        disconnect() {}
      },
    );
    const width = vi.spyOn(Element.prototype, "clientWidth", "get").mockImplementation(function (this: Element) {
      measures.push(this.querySelectorAll("tbody tr").length);
      return 400;
    });
    try {
      const { rerender } = render(<PeopleTable people={[]} loading />);
      const headerCells = screen.getAllByRole("columnheader").length;
      // A row spanning fewer columns than the header would leave the table's right part empty.
      expect(screen.getByText("Tabelle lädt").closest("td")!.colSpan).toBe(headerCells);

      rerender(<PeopleTable people={rows} />);
      expect(screen.queryByText("Tabelle lädt")).toBeNull();
      expect(screen.getAllByRole("row")).toHaveLength(1 + rows.length);
      expect(screen.getAllByRole("columnheader")).toHaveLength(headerCells);
      expect(measures).toEqual([0]);
    } finally {
      width.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it.each([
    [
      "Anna Albers",
      ["Öffnen", "Taggen", "Zusammenführen", "Firma aus diesem Kontakt anlegen", "Löschen"],
      "the user's own card",
    ],
    ["Bert Brandt", ["Öffnen", "Taggen", "Zusammenführen"], "neither deleted nor given up here"],
    [
      "Cora Conrad",
      ["Öffnen", "Taggen", "Zusammenführen", "Löschen"],
      "a colleague's card on the user's list: taken off the list, not made a company",
    ],
  ])("the row menu of %s offers %j (%s)", async (name, entries) => {
    const user = userEvent.setup();
    const onAListOfTheUser = { id: "p4", displayName: "Cora Conrad", canDelete: true, canMakeCompany: false };
    render(<PeopleTable people={[...rows, onAListOfTheUser]} />);
    await user.click(screen.getByRole("button", { name: `Aktionen für ${name}` }));
    expect(screen.getAllByRole("menuitemradio").map((i) => i.textContent?.replace("bald", ""))).toEqual(entries);
  });

  it("opens the row menu from the keyboard and acts on the entry chosen with the arrows", async () => {
    const user = userEvent.setup();
    const onRowAction = vi.fn();
    render(<PeopleTable people={rows} onRowAction={onRowAction} />);
    const trigger = () => screen.getByRole("button", { name: "Aktionen für Anna Albers" });
    for (let i = 0; i < 6 && document.activeElement !== trigger(); i++) await user.tab();
    expect(document.activeElement).toBe(trigger());
    await user.keyboard("{Enter}");
    // The first entry has the focus; the arrows pass the entries marked soon.
    expect(document.activeElement?.textContent).toBe("Öffnen");
    await user.keyboard("{ArrowDown}{Enter}");
    expect(onRowAction).toHaveBeenCalledWith("p1", "make_company");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(trigger());
  });

  it("ticks a row with a click or Space, not with Enter", async () => {
    const user = userEvent.setup();
    const seen: string[][] = [];
    render(<PeopleTable people={rows} onSelectedChange={(next) => seen.push([...next])} />);
    const box = screen.getByRole("checkbox", { name: "Bert Brandt auswählen" });
    await user.click(box);
    expect(box.getAttribute("aria-checked")).toBe("true");
    await user.keyboard("{Enter}");
    await user.keyboard(" ");
    expect(box.getAttribute("aria-checked")).toBe("false");
    expect(seen).toEqual([["p2"], []]);
  });

  it("opens a person by the name, but the avatar opens the lightbox", async () => {
    const user = userEvent.setup();
    const onOpenPerson = vi.fn();
    render(
      <PeopleTable people={[{ ...rows[0]!, imageUrl: "https://img.example/a.png" }]} onOpenPerson={onOpenPerson} />,
    );
    await user.click(screen.getByRole("button", { name: "Foto von Anna Albers vergrößern" }));
    expect(onOpenPerson).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeTruthy();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("link", { name: "Anna Albers" }));
    expect(onOpenPerson).toHaveBeenCalledWith("p1");
  });

  it("selects a range with Shift and keeps it when controlled by the screen", async () => {
    const user = userEvent.setup();
    const seen: string[][] = [];
    function Screen() {
      const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
      return (
        <PeopleTable
          people={[...rows, { id: "p3", displayName: "Cleo Claßen" }]}
          selected={selected}
          onSelectedChange={(next) => {
            seen.push([...next].sort());
            setSelected(next);
          }}
        />
      );
    }
    render(<Screen />);
    await user.click(screen.getByRole("checkbox", { name: "Anna Albers auswählen" }));
    await user.keyboard("{Shift>}");
    await user.click(screen.getByRole("checkbox", { name: "Cleo Claßen auswählen" }));
    await user.keyboard("{/Shift}");
    expect(seen.at(-1)).toEqual(["p1", "p2", "p3"]);
    expect(screen.getByRole("checkbox", { name: "Alle auf dieser Seite auswählen" }).getAttribute("aria-checked")).toBe(
      "true",
    );
  });
});

describe("TableSkeleton", () => {
  it("repeats its bar widths every four cells along rows and columns", () => {
    for (let r = 0; r < 8; r++) {
      for (let c = 0; c < 6; c++) {
        expect(skeletonBarWidth(r, c)).toBe(skeletonBarWidth(r + 4, c));
        expect(skeletonBarWidth(r, c)).toBe(skeletonBarWidth(r, c + 4));
        expect([45, 57, 69, 81]).toContain(skeletonBarWidth(r, c));
      }
    }
  });
});
