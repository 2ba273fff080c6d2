import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Dropdown, type DropdownOption } from "./Dropdown";
import { setLocaleForTest, withLocale } from "./testLocale";

withLocale("de");

const SORT_OPTIONS: DropdownOption[] = [
  { value: "interaction", label: "Zuletzt kontaktiert" },
  { value: "interactions", label: "Meiste Interaktionen" },
  { value: "tag", label: "Taggen", soon: true },
];

function SortMenu({ onChange = () => {} }: { onChange?: (value: string) => void }) {
  const [value, setValue] = useState("interaction");
  return (
    <Dropdown
      label="Sortieren"
      trigger={<button type="button">Sortierung</button>}
      options={SORT_OPTIONS}
      value={value}
      onChange={(next) => {
        setValue(next);
        onChange(next);
      }}
    />
  );
}

const trigger = () => screen.getByRole("button", { name: "Sortierung" });

describe("Dropdown", () => {
  afterEach(() => setLocaleForTest("de"));

  type User = ReturnType<typeof userEvent.setup>;
  it.each([
    ["a primary click", (user: User) => user.click(trigger())],
    ["Enter", async (user: User) => (trigger().focus(), user.keyboard("{Enter}"))],
    ["Space", async (user: User) => (trigger().focus(), user.keyboard(" "))],
    ["Arrow-down", async (user: User) => (trigger().focus(), user.keyboard("{ArrowDown}"))],
  ])("opens with %s", async (_, open) => {
    const user = userEvent.setup();
    render(<SortMenu />);
    await open(user);
    expect(screen.getByRole("menu")).toBeTruthy();
    expect(screen.getByText("Sortieren")).toBeTruthy();
  });

  it("does not open on a Ctrl-click", async () => {
    const user = userEvent.setup();
    render(<SortMenu />);
    await user.keyboard("{Control>}");
    await user.click(trigger());
    await user.keyboard("{/Control}");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("reports the chosen entry, closes, and moves the check mark to the new value", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<SortMenu onChange={onChange} />);

    await user.click(trigger());
    expect(screen.getByRole("menuitemradio", { name: "Zuletzt kontaktiert" }).getAttribute("aria-checked")).toBe(
      "true",
    );
    await user.click(screen.getByRole("menuitemradio", { name: "Meiste Interaktionen" }));
    expect(onChange).toHaveBeenCalledWith("interactions");
    expect(screen.queryByRole("menu")).toBeNull();

    await user.click(trigger());
    const checked = screen.getAllByRole("menuitemradio").filter((item) => item.getAttribute("aria-checked") === "true");
    expect(checked.map((item) => item.textContent)).toEqual(["Meiste Interaktionen"]);
    expect(checked[0].querySelector("svg")).not.toBeNull();
  });

  it.each(["de", "en"] as const)("shows a soon entry disabled, tagged bald (%s), never chosen", async (locale) => {
    setLocaleForTest(locale);
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<SortMenu onChange={onChange} />);

    await user.click(trigger());
    const soon = screen.getByRole("menuitemradio", { name: /Taggen/ });
    expect(soon.textContent).toBe("Taggenbald");
    expect(soon.getAttribute("aria-disabled")).toBe("true");
    await user.click(soon);
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}{Enter}");
    expect(onChange).not.toHaveBeenCalledWith("tag");
  });
});
