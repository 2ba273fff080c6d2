import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Checkbox } from "./Checkbox";

describe("Checkbox", () => {
  it("toggles from its label and reports plain booleans", async () => {
    const user = userEvent.setup();
    const onCheckedChange = vi.fn();
    render(<Checkbox label="Nur bekannte Kontakte speichern" onCheckedChange={onCheckedChange} />);

    await user.click(screen.getByText("Nur bekannte Kontakte speichern"));
    await user.click(screen.getByRole("checkbox", { name: "Nur bekannte Kontakte speichern" }));
    expect(onCheckedChange.mock.calls).toEqual([[true], [false]]);
  });

  it("hands the click event to the caller, so a table can read Shift", async () => {
    const user = userEvent.setup();
    const shiftHeld: boolean[] = [];
    render(<Checkbox aria-label="Zeile 2" onClick={(event) => shiftHeld.push(event.shiftKey)} />);

    const box = screen.getByRole("checkbox", { name: "Zeile 2" });
    await user.click(box);
    await user.keyboard("{Shift>}");
    await user.click(box);
    await user.keyboard("{/Shift}");
    expect(shiftHeld).toEqual([false, true]);
  });

  it("follows the controlled value and ignores clicks while disabled", async () => {
    const user = userEvent.setup();
    const onCheckedChange = vi.fn();
    const { rerender } = render(<Checkbox label="Spalte" checked={false} onCheckedChange={onCheckedChange} />);
    const box = screen.getByRole("checkbox", { name: "Spalte" });
    expect(box.getAttribute("aria-checked")).toBe("false");

    rerender(<Checkbox label="Spalte" checked onCheckedChange={onCheckedChange} disabled />);
    expect(box.getAttribute("aria-checked")).toBe("true");
    await user.click(screen.getByText("Spalte"));
    expect(onCheckedChange).not.toHaveBeenCalled();
  });
});
