import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { EmailList } from "./EmailList";

withLocale("de");

describe("adding an e-mail address", () => {
  it.each([
    ["a domain without a dot, which the server refuses", "x@y"],
    ["no at sign", "anna.berg"],
  ])("keeps %s in the box with the reason", async (_reason, typed) => {
    const onAdd = vi.fn();
    // The box reads its suggestions through the query cache.
    render(
      <QueryClientProvider client={new QueryClient()}>
        <EmailList emails={[]} onAdd={onAdd} />
      </QueryClientProvider>,
    );
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "E-Mail hinzufügen" }));
    await user.keyboard(`${typed}{Enter}`);

    expect(onAdd).not.toHaveBeenCalled();
    const box = screen.getByRole("textbox", { name: "E-Mail hinzufügen" }) as HTMLInputElement;
    expect(box.value).toBe(typed);
    expect(box.getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByRole("alert").textContent).toBe(
      `„${typed}“ ist keine gültige E-Mail-Adresse — sie sieht so aus: name@firma.de.`,
    );

    await user.clear(box);
    await user.keyboard("anna@berg.de{Enter}");
    expect(onAdd).toHaveBeenCalledWith("anna@berg.de");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
