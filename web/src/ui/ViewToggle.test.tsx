import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ViewToggle } from "./ViewToggle";
import { withLocale } from "./testLocale";

withLocale("de");

describe("ViewToggle", () => {
  it("reports only a change to the other view", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<ViewToggle value="table" onChange={onChange} />);
    expect(screen.getByRole("radiogroup", { name: "Ansicht" })).toBeTruthy();

    const table = screen.getByRole("radio", { name: "Tabelle" });
    await user.click(table);
    expect(onChange).not.toHaveBeenCalled();
    expect(table.getAttribute("aria-checked")).toBe("true");

    await user.click(screen.getByRole("radio", { name: "Kacheln" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("grid");
  });
});
