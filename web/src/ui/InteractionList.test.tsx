/// <reference types="node" />
import { render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { IconBell, IconCalendar, IconChat, IconMail } from "./icons";
import { InteractionList, type InteractionItem, type InteractionKind } from "./InteractionList";
import { setLocaleForTest, withLocale } from "./testLocale";

withLocale("de");

afterEach(() => {
  setLocaleForTest("de");
});

// The drawing of an icon, to tell which one a tile shows.
function drawingOf(Icon: (props: object) => ReactNode): string {
  const { container } = render(<>{Icon({})}</>);
  const html = container.querySelector("svg")!.innerHTML;
  container.remove();
  return html;
}

describe("InteractionList", () => {
  it.each([
    ["meeting", IconCalendar],
    ["email", IconMail],
    ["alert", IconBell],
    ["call", IconChat],
    ["whatsapp", IconChat],
    ["note", IconChat],
  ] as const)("shows a %s with its icon", (kind, Icon) => {
    const items: InteractionItem[] = [{ id: "1", kind, label: "Kickoff", date: "2024-03-05" }];
    const { container } = render(<InteractionList items={items} />);
    expect(container.querySelector("li svg")!.innerHTML).toBe(drawingOf(Icon));
    expect(container.querySelector("li")!.textContent).toBe("Kickoff05. März 2024");
  });

  it("keeps the order given and an empty tile for an unknown kind", () => {
    const items: InteractionItem[] = [
      { id: "b", kind: "email", label: "Zweite", date: "2024-01-01" },
      { id: "a", kind: "fax" as InteractionKind, label: "Erste", date: "2024-02-01" },
    ];
    const { container } = render(<InteractionList items={items} />);
    const rows = container.querySelectorAll("li");
    expect([...rows].map((row) => row.textContent)).toEqual(["Zweite01. Jan. 2024", "Erste01. Feb. 2024"]);
    expect(rows[1].querySelector("svg")).toBeNull();
  });

  it.each([
    ["de", "Noch keine Einträge."],
    ["en", "No entries yet."],
  ] as const)("says so when there are no items (%s)", (locale, text) => {
    setLocaleForTest(locale);
    render(<InteractionList items={[]} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});
