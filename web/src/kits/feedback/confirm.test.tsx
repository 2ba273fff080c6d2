import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { confirm } from "./confirm";
import { ConfirmHost } from "./ConfirmHost";

describe("confirm", () => {
  it("answers no at once when no host is mounted", async () => {
    await expect(confirm({ title: "Löschen?" })).resolves.toBe(false);
  });

  it("a newer request answers the pending one with no", async () => {
    render(<ConfirmHost />);
    let first!: Promise<boolean>;
    act(() => {
      first = confirm({ title: "Erste" });
    });
    act(() => {
      void confirm({ title: "Zweite" });
    });
    await expect(first).resolves.toBe(false);
    expect(await screen.findByRole("dialog", { name: "Zweite" })).toBeTruthy();
  });

  it.each([
    {
      action: "confirm button",
      answer: true,
      act: () => userEvent.click(screen.getByRole("button", { name: "Löschen" })),
    },
    {
      action: "cancel button",
      answer: false,
      act: () => userEvent.click(screen.getByRole("button", { name: "Abbrechen" })),
    },
    { action: "Escape", answer: false, act: () => userEvent.keyboard("{Escape}") },
  ])("the $action answers $answer and closes the dialog", async ({ answer, act: perform }) => {
    render(<ConfirmHost />);
    let pending!: Promise<boolean>;
    act(() => {
      pending = confirm({ title: "Liste löschen?", variant: "danger" });
    });
    await screen.findByRole("dialog");
    // The confirm button has the focus when the dialog opens.
    expect(document.activeElement?.textContent).toBe("Löschen");
    await perform();
    await expect(pending).resolves.toBe(answer);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("unmounting the host answers the pending request with no", async () => {
    const { unmount } = render(<ConfirmHost />);
    let pending!: Promise<boolean>;
    act(() => {
      pending = confirm({ title: "Wirklich?" });
    });
    unmount();
    await expect(pending).resolves.toBe(false);
    await expect(confirm({ title: "Danach" })).resolves.toBe(false);
  });

  it.each([
    { variant: "default" as const, confirmLabel: "Bestätigen" },
    { variant: "danger" as const, confirmLabel: "Löschen" },
  ])("labels the $variant variant's buttons by default", async ({ variant, confirmLabel }) => {
    render(<ConfirmHost />);
    act(() => {
      void confirm({ title: "Titel", variant });
    });
    const dialog = await screen.findByRole("dialog");
    const buttons = Array.from(dialog.querySelectorAll("button")).map((b) => b.textContent);
    expect(buttons).toEqual(["Abbrechen", confirmLabel]);
    expect(dialog.getAttribute("aria-describedby")).toBeNull();
  });
});
