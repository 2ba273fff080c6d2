import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ImageLightbox } from "./ImageLightbox";
import { withLocale } from "./testLocale";

withLocale("de");

describe("ImageLightbox", () => {
  it("focuses the close button on opening and is titled by the text alternative", () => {
    render(<ImageLightbox open onClose={() => {}} src="https://cdn.example/a.jpg" alt="Anna Schmidt" />);
    expect(screen.getByRole("dialog", { name: "Anna Schmidt" })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Schließen" }));
    expect(screen.getByRole("img", { name: "Anna Schmidt" }).getAttribute("src")).toBe("https://cdn.example/a.jpg");
  });

  it("shows the fallback when there is no image", () => {
    render(<ImageLightbox open onClose={() => {}} src="" alt="acme" fallback={<span>A</span>} />);
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByRole("dialog").textContent).toContain("A");
  });

  type User = ReturnType<typeof userEvent.setup>;
  it.each([
    ["the close button", (user: User) => user.click(screen.getByRole("button", { name: "Schließen" }))],
    ["Escape", (user: User) => user.keyboard("{Escape}")],
    // The overlay is the open layer that is not the dialog itself.
    ["a click on the overlay", (user: User) => user.click(document.querySelector('[data-state="open"]:not([role])')!)],
  ])("closes with %s", async (_, act) => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(<ImageLightbox open onClose={onClose} src="https://cdn.example/a.jpg" alt="Anna" />);
    await act(user);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
