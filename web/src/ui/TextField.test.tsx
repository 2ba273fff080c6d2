import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { TextField } from "./TextField";
import { withLocale } from "./testLocale";

withLocale("de");

describe("TextField", () => {
  it("reveals and hides a password with a named toggle", async () => {
    const user = userEvent.setup();
    render(<TextField label="Passwort" type="password" defaultValue="geheim" />);
    const input = screen.getByLabelText("Passwort");
    expect(input.getAttribute("type")).toBe("password");

    await user.click(screen.getByRole("button", { name: "Passwort anzeigen" }));
    expect(input.getAttribute("type")).toBe("text");
    await user.click(screen.getByRole("button", { name: "Passwort verbergen" }));
    expect(input.getAttribute("type")).toBe("password");
    expect((input as HTMLInputElement).value).toBe("geheim");
  });

  it.each([
    [{ hint: "Mindestens 8 Zeichen" }, "Mindestens 8 Zeichen", false],
    [{ hint: "Mindestens 8 Zeichen", error: "Zu kurz" }, "Zu kurz", true],
    [{ error: "Zu kurz" }, "Zu kurz", true],
  ])("with %j is described by %j (invalid: %s)", (props, description, invalid) => {
    render(<TextField label="Passwort" {...props} />);
    const input = screen.getByRole("textbox", { name: "Passwort" });
    expect(input.getAttribute("aria-invalid")).toBe(invalid ? "true" : null);
    expect(document.getElementById(input.getAttribute("aria-describedby")!)!.textContent).toBe(description);
    expect(screen.queryAllByRole("alert").map((alert) => alert.textContent)).toEqual(invalid ? [description] : []);
  });

  it("keeps a hidden label for screen readers and offers no toggle for plain text", () => {
    render(<TextField label="Suche" hideLabel />);
    expect(screen.getByRole("textbox", { name: "Suche" }).getAttribute("aria-describedby")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
  });
});
