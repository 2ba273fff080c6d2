import { act, render, screen } from "@testing-library/react";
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
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(() => 40);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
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

  it("moves the indicator under the clicked tab and follows it when the window is resized", async () => {
    const user = userEvent.setup();
    render(<Tabs />);
    expect(indicator().style.transform).toBe("translate(0px, 38px) scaleX(80)");

    await user.click(screen.getByRole("tab", { name: /Personen/ }));
    expect(screen.getByRole("tab", { selected: true }).textContent).toContain("Personen");
    expect(indicator().style.transform).toBe("translate(100px, 38px) scaleX(96)");

    layout.Personen = { left: 90, width: 120 };
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(indicator().style.transform).toBe("translate(90px, 38px) scaleX(120)");

    // Wherever the tab goes, down as well, the indicator follows it.
    layout.Personen = { left: 0, top: 40, width: 120 };
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(indicator().style.transform).toBe("translate(0px, 78px) scaleX(120)");
  });

  it("follows a tab that changes size, as when a count grows or the web font arrives", () => {
    // jsdom has no resize observer: this one reports to the test when it is told a size changed.
    const observed: { callback: () => void; targets: Element[] }[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        targets: Element[] = [];
        constructor(callback: () => void) {
          observed.push({ callback, targets: this.targets });
        }
        observe(target: Element) {
          this.targets.push(target);
        }
        disconnect() {
          this.targets.length = 0;
        }
      },
    );
    render(<Tabs />);
    layout.Übersicht = { left: 0, width: 104 };
    const watcher = observed.find((o) => o.targets.some((t) => labelOf(t as HTMLElement) === "Übersicht"));
    act(() => watcher!.callback());
    expect(indicator().style.transform).toBe("translate(0px, 38px) scaleX(104)");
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
