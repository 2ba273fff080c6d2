import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { CompanyLogo, companyInitial } from "./CompanyLogo";
import { withLocale } from "./testLocale";

withLocale("de");

describe("companyInitial", () => {
  it.each([
    ["acme", "A"],
    ["  übermorgen GmbH", "Ü"],
    ["", "?"],
    ["   ", "?"],
    ["🚀 Rocket", "🚀"],
  ])("%j gives %j", (name, expected) => {
    expect(companyInitial(name)).toBe(expected);
  });
});

describe("CompanyLogo", () => {
  it.each([
    [32, "14px"],
    [40, "18px"],
    [56, "25px"],
  ])("sizes the initial of a %i px tile at %s", (size, fontSize) => {
    render(<CompanyLogo name="acme" size={size} enlarge={false} />);
    expect(screen.getByRole("img", { name: "acme" }).style.fontSize).toBe(fontSize);
  });

  it("remembers a failed logo until the address changes", () => {
    const { container, rerender } = render(<CompanyLogo name="acme" logoUrl="https://cdn.example/a.png" />);
    fireEvent.error(container.querySelector("img")!);
    expect(container.querySelector("img")).toBeNull();
    expect(screen.getByRole("img", { name: "acme" }).textContent).toBe("A");

    rerender(<CompanyLogo name="acme" logoUrl="https://cdn.example/a.png" />);
    expect(container.querySelector("img")).toBeNull();

    rerender(<CompanyLogo name="acme" logoUrl="https://cdn.example/b.png" />);
    expect(container.querySelector("img")!.getAttribute("src")).toBe("https://cdn.example/b.png");
  });

  it("shows the square initial in the lightbox after a failed load, and keeps the click from the row", async () => {
    const user = userEvent.setup();
    const onRowClick = vi.fn();
    const { container } = render(
      <div onClick={onRowClick}>
        <CompanyLogo name="acme" logoUrl="https://cdn.example/a.png" />
      </div>,
    );
    fireEvent.error(container.querySelector("img")!);
    await user.click(screen.getByRole("button", { name: "Logo von acme vergrößern" }));

    const dialog = screen.getByRole("dialog", { name: "acme" });
    expect(dialog.querySelector("img")).toBeNull();
    expect(dialog.textContent).toContain("A");
    expect(onRowClick).not.toHaveBeenCalled();
  });

  it("shows the loaded logo in the lightbox", async () => {
    const user = userEvent.setup();
    const { container } = render(<CompanyLogo name="acme" logoUrl="https://cdn.example/a.png" />);
    fireEvent.load(container.querySelector("img")!);
    await user.click(screen.getByRole("button", { name: "Logo von acme vergrößern" }));
    expect(screen.getByRole("dialog").querySelector("img")!.getAttribute("src")).toBe("https://cdn.example/a.png");
  });

  it("is no button when enlarging is off", () => {
    render(<CompanyLogo name="acme" enlarge={false} />);
    expect(screen.queryByRole("button")).toBeNull();
  });
});
