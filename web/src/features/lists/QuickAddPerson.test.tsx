import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { QuickAddPerson } from "./QuickAddPerson";

withLocale("de");

async function openAndType(name: string, email: string) {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Neue Person" }));
  await user.type(screen.getByRole("textbox", { name: "Name" }), name);
  if (email) await user.type(screen.getByRole("textbox", { name: "E-Mail (optional)" }), email);
  await user.click(screen.getByRole("button", { name: "Anlegen" }));
  return user;
}

describe("quick add of a person", () => {
  it.each([
    ["no dot in the domain", "x@y"],
    ["no at sign", "anna.firma.de"],
  ])("keeps the form and says what is wrong with an address with %s", async (_reason, email) => {
    const onCreate = vi.fn(async () => ({}));
    render(<QuickAddPerson busy={false} onCreate={onCreate} />);
    const user = await openAndType("Anna Berg", email);

    expect(onCreate).not.toHaveBeenCalled();
    expect(screen.getByRole("alert").textContent).toBe(
      "Bitte gib eine gültige E-Mail-Adresse ein, etwa name@firma.de.",
    );
    expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("Anna Berg");
    const field = screen.getByRole("textbox", { name: "E-Mail (optional)" });
    expect(field.getAttribute("aria-invalid")).toBe("true");

    // Correcting the address clears the reason and sends.
    await user.clear(field);
    await user.type(field, "anna@berg.de{Enter}");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onCreate).toHaveBeenCalledWith({ name: "Anna Berg", email: "anna@berg.de" });
  });

  it("keeps what was typed when the server refuses, and closes after a success", async () => {
    const onCreate = vi.fn().mockRejectedValueOnce(new Error("refused")).mockResolvedValueOnce({});
    render(<QuickAddPerson busy={false} onCreate={onCreate} />);
    const user = await openAndType("Anna Berg", "anna@berg.de");
    expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("Anna Berg");

    await user.click(screen.getByRole("button", { name: "Anlegen" }));
    await vi.waitFor(() => expect(screen.getByRole("button", { name: "Neue Person" })).toBeTruthy());
    expect(onCreate).toHaveBeenCalledTimes(2);
  });
});
