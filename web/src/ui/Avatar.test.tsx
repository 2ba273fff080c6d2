import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { API_BASE } from "../platform";
import { AVATAR_PALETTE, Avatar, PlainAvatar, avatarColor, initials } from "./Avatar";
import { withLocale } from "./testLocale";

withLocale("de");

// Java-style string hash over the first UTF-16 unit of each code point, as a reference.
function referenceIndex(name: string): number {
  let h = 0n;
  for (const ch of name) h = BigInt.asIntN(32, h * 31n + BigInt(ch.charCodeAt(0)));
  return Number((h < 0n ? -h : h) % 5n);
}

describe("avatarColor", () => {
  it.each([["Anna Schmidt"], ["Jürgen Müller-Lüdenscheidt"], ["李小龍"], ["😀 Emoji Person"], [""]])(
    "picks the palette pair of the reference hash for %j",
    (name) => {
      expect(avatarColor(name)).toBe(AVATAR_PALETTE[referenceIndex(name)]);
    },
  );

  it("survives a hash of exactly -2^31 and picks pair 3", () => {
    // "polygenelubricants" hashes to Integer.MIN_VALUE.
    const name = "polygenelubricants";
    expect(referenceIndex(name)).toBe(3);
    expect(avatarColor(name)).toBe(AVATAR_PALETTE[3]);
    expect(AVATAR_PALETTE[3].background).toBe("var(--chip-orange-bg)");
  });

  it("hashes a character outside the basic plane by its high surrogate only", () => {
    // U+1F600 has the high surrogate U+D83D; a lone U+D83D must give the same colour.
    expect(avatarColor("😀x")).toBe(avatarColor("\uD83Dx"));
  });
});

describe("initials", () => {
  it.each([
    ["", "?"],
    ["   ", "?"],
    ["anna", "A"],
    ["  anna   schmidt ", "AS"],
    ["anna maria von schmidt", "AS"],
    ["😀 Party", "\uD83DP"],
    ["élise\tduval", "ÉD"],
  ])("%j gives %j", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe("Avatar", () => {
  afterEach(() => vi.useRealTimers());

  it("shows the initials at once without a picture", () => {
    render(<PlainAvatar name="Anna Schmidt" />);
    expect(screen.getByRole("img", { name: "Anna Schmidt" }).textContent).toBe("AS");
  });

  it("holds the initials back for 300 ms while a picture loads, and keeps them when it fails", () => {
    vi.useFakeTimers();
    const { container } = render(<PlainAvatar name="Anna Schmidt" src="https://cdn.example/a.jpg" />);
    const face = screen.getByRole("img", { name: "Anna Schmidt" });
    expect(face.textContent).toBe("");
    act(() => vi.advanceTimersByTime(299));
    expect(face.textContent).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(face.textContent).toBe("AS");

    fireEvent.error(container.querySelector("img")!);
    expect(container.querySelector("img")).toBeNull();
    expect(face.textContent).toBe("AS");
  });

  it("never shows the initials for a picture that loads in time", () => {
    vi.useFakeTimers();
    const { container } = render(<PlainAvatar name="Anna Schmidt" src="https://cdn.example/a.jpg" />);
    fireEvent.load(container.querySelector("img")!);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole("img", { name: "Anna Schmidt" }).textContent).toBe("");
  });

  it.each([
    ["/files/a.jpg", `${API_BASE}/files/a.jpg`],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["blob:http://localhost/1234", "blob:http://localhost/1234"],
  ])("loads %j from %j", (src, expected) => {
    const { container } = render(<PlainAvatar name="A" src={src} />);
    expect(container.querySelector("img")!.getAttribute("src")).toBe(expected);
  });

  it.each([
    [{ lightbox: true }, true],
    [{ enlarge: true }, true],
    [{ lightbox: false, enlarge: true }, false],
    [{}, false],
  ])("with %j is a lightbox button: %s", (props, zoomable) => {
    render(<Avatar name="Anna Schmidt" {...props} />);
    expect(screen.queryAllByRole("button", { name: "Foto von Anna Schmidt vergrößern" })).toHaveLength(
      zoomable ? 1 : 0,
    );
  });

  it("opens only the lightbox inside a clickable row, with the initials block when the picture failed", async () => {
    const user = userEvent.setup();
    const onRowClick = vi.fn();
    const onRowPointerDown = vi.fn();
    const { container } = render(
      <table>
        <tbody>
          <tr onClick={onRowClick} onPointerDown={onRowPointerDown}>
            <td>
              <Avatar name="Anna Schmidt" src="https://cdn.example/a.jpg" lightbox />
            </td>
          </tr>
        </tbody>
      </table>,
    );
    fireEvent.error(container.querySelector("img")!);

    await user.click(screen.getByRole("button", { name: "Foto von Anna Schmidt vergrößern" }));
    const dialog = screen.getByRole("dialog", { name: "Anna Schmidt" });
    expect(dialog.querySelector("img")).toBeNull();
    expect(dialog.textContent).toContain("AS");

    await user.click(screen.getByRole("button", { name: "Schließen" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onRowClick).not.toHaveBeenCalled();
    expect(onRowPointerDown).not.toHaveBeenCalled();
  });
});
