import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Button, type ButtonSize } from "./Button";
import { withLocale } from "./testLocale";

withLocale("de");

describe("Button", () => {
  it("is a plain button by default, not a form submit", () => {
    render(
      <form onSubmit={() => expect.unreachable("submitted")}>
        <Button>Speichern</Button>
      </form>,
    );
    expect(screen.getByRole("button", { name: "Speichern" }).getAttribute("type")).toBe("button");
  });

  it.each([
    ["sm", "14px"],
    ["md", "16px"],
    ["lg", "16px"],
  ] as [ButtonSize, string][])("while loading at %s: busy, disabled, label kept, %s spinner", async (size, spinner) => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    render(
      <Button size={size} loading onClick={onClick}>
        Speichern
      </Button>,
    );
    const button = screen.getByRole("button", { name: /Speichern/ });
    expect(button).toHaveProperty("disabled", true);
    expect(button.getAttribute("aria-busy")).toBe("true");
    // The hidden label keeps the button's width.
    expect(button.textContent).toContain("Speichern");
    expect(screen.getByRole("status", { name: "Lädt" }).style.width).toBe(spinner);
    await user.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });

  it("passes native attributes through", () => {
    render(
      <Button type="submit" aria-describedby="hint" name="go">
        Neu
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Neu" });
    expect(button.getAttribute("type")).toBe("submit");
    expect(button.getAttribute("aria-describedby")).toBe("hint");
    expect(button.getAttribute("name")).toBe("go");
    expect(button.getAttribute("aria-busy")).toBeNull();
  });
});
