import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TabBar, type Tab } from "./TabBar";

// jsdom lays nothing out: each tab's offsets come from this table, keyed by the tab's label.
let layout: Record<string, { left: number; width: number; top?: number }>;
const labelOf = (element: HTMLElement) => element.firstChild?.textContent ?? "";

beforeEach(() => {
  layout = {
    Übersicht: { left: 0, width: 80 },
    Personen: { left: 100, width: 96 },
    Über: { left: 216, width: 48 },
  };
  vi.spyOn(HTMLElement.prototype, "offsetLeft", "get").mockImplementation(function (this: HTMLElement) {
    return layout[labelOf(this)]?.left ?? 0;
  });
  vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockImplementation(function (this: HTMLElement) {
    return layout[labelOf(this)]?.width ?? 0;
  });
  vi.spyOn(HTMLElement.prototype, "offsetTop", "get").mockImplementation(function (this: HTMLElement) {
    return layout[labelOf(this)]?.top ?? 0;
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

const TABS: Tab[] = [
  { key: "overview", label: "Übersicht" },
  { key: "people", label: "Personen", count: 12398 },
  { key: "about", label: "Über" },
];

function Tabs() {
  const [active, setActive] = useState("overview");
  return <TabBar tabs={TABS} active={active} onChange={setActive} />;
}

const indicator = () => screen.getByRole("tablist").querySelector<HTMLElement>('[aria-hidden="true"]')!;

describe("TabBar", () => {
  it("marks the active tab and writes counts with German grouping", () => {
    render(<Tabs />);
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("Übersicht");
    expect(screen.getByRole("tab", { name: /Personen/ }).textContent).toBe("Personen12.398");
  });

  it("keeps the indicator in the selected tab as the selection moves", async () => {
    const user = userEvent.setup();
    render(<Tabs />);
    const underline = () => screen.getByRole("tablist").querySelectorAll('[aria-hidden="true"]');
    expect(underline()).toHaveLength(1);
    expect(indicator().parentElement).toBe(screen.getByRole("tab", { selected: true }));

    await user.click(screen.getByRole("tab", { name: /Personen/ }));
    expect(underline()).toHaveLength(1);
    expect(labelOf(indicator().parentElement!)).toBe("Personen");
    // The slide from the last tab has been handed to the style sheet's transition.
    expect(indicator().style.transform).toBe("");
  });

  it("scrolls a narrow bar to the tab the keyboard selects", async () => {
    const user = userEvent.setup();
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => 200);
    render(<Tabs />);
    const bar = screen.getByRole("tablist");
    screen.getByRole("tab", { selected: true }).focus();
    await user.keyboard("{End}");
    expect(bar.scrollLeft).toBe(216 + 48 - 200);
    await user.keyboard("{Home}");
    expect(bar.scrollLeft).toBe(0);
  });

  // The bar is 400 px of tabs scrolled in a box of `width`.
  it.each<[string, number, number, string | undefined]>([
    ["at the start, tabs lie beyond the end", 0, 250, "end"],
    ["scrolled halfway, tabs lie beyond both ends", 80, 250, "start end"],
    ["scrolled to the end, tabs lie only before it", 150, 250, "start"],
    ["wide enough for every tab, nothing fades", 0, 400, undefined],
  ])("%s", (_reason, scrollLeft, width, hidden) => {
    render(<Tabs />);
    const bar = screen.getByRole("tablist");
    vi.spyOn(bar, "scrollWidth", "get").mockReturnValue(400);
    vi.spyOn(bar, "clientWidth", "get").mockReturnValue(width);
    bar.scrollLeft = scrollLeft;
    fireEvent.scroll(bar);
    expect(bar.dataset.hiddenTabs).toBe(hidden);
  });

  it.each([
    ["{ArrowRight}", "Personen"],
    ["{ArrowLeft}", "Über"],
    ["{End}", "Über"],
    ["{ArrowRight}{ArrowRight}{ArrowRight}", "Übersicht"],
  ])("moves selection and focus with %s to %s", async (keys, expected) => {
    const user = userEvent.setup();
    render(<Tabs />);
    screen.getByRole("tab", { selected: true }).focus();
    await user.keyboard(keys);
    const selected = screen.getByRole("tab", { selected: true });
    expect(labelOf(selected)).toBe(expected);
    expect(document.activeElement).toBe(selected);
  });
});
