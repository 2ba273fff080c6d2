import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { AskPage } from "./AskPage";
import { ANSWER_DELAY_MS } from "./useAskChat";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("../../kits/feedback/toast", () => ({ toast: { error: toastError } }));

withLocale("de");

const input = () => screen.getByRole("textbox", { name: "Nachricht" });
const sendButton = () => screen.getByRole("button", { name: "Senden" });

function type(text: string) {
  fireEvent.change(input(), { target: { value: text } });
}
function pressEnter(shiftKey = false) {
  fireEvent.keyDown(input(), { key: "Enter", shiftKey });
}
function answer() {
  act(() => vi.advanceTimersByTime(ANSWER_DELAY_MS));
}
const thoughtToggles = () => screen.queryAllByRole("button", { name: /^Nachgedacht: \d+s$/ });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("AskPage", () => {
  it("greets with a focused composer and sends nothing blank", () => {
    render(<AskPage />);
    expect(screen.getByRole("heading", { name: "Frag dein Netzwerk" })).toBeTruthy();
    expect(document.activeElement).toBe(input());
    for (const text of ["", "   \n "]) {
      type(text);
      pressEnter();
      expect(sendButton()).toHaveProperty("disabled", true);
    }
    expect(screen.queryByText("Heute")).toBeNull();
  });

  it("breaks the line on Shift+Enter instead of sending", () => {
    render(<AskPage />);
    type("Erste Zeile");
    pressEnter(true);
    expect(screen.queryByText("Heute")).toBeNull();
    expect(input()).toHaveProperty("value", "Erste Zeile");
  });

  it("answers after the delay, keeps the composer shut meanwhile and takes the answers in turn", () => {
    render(<AskPage />);
    type("  Wer kennt Greta?  ");
    pressEnter();
    expect(screen.getByText("Wer kennt Greta?")).toBeTruthy();
    expect(screen.getByText("Heute")).toBeTruthy();
    expect(screen.getByText("Denkt nach …")).toBeTruthy();
    expect(input()).toHaveProperty("disabled", true);
    expect(sendButton()).toHaveProperty("disabled", true);
    expect(input()).toHaveProperty("value", "");

    act(() => vi.advanceTimersByTime(ANSWER_DELAY_MS - 1));
    expect(thoughtToggles()).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Denkt nach …")).toBeNull();
    expect(document.activeElement).toBe(input());

    const answers = () =>
      screen.getAllByText(/^(Das ist eine Demo|Noch läuft hier eine Demo)/).map((p) => p.textContent);
    for (const question of ["Zweite Frage", "Dritte Frage"]) {
      type(question);
      pressEnter();
      answer();
    }
    // Seconds of thought: 4 + 3 per message sent; the third answer repeats the first.
    expect(thoughtToggles().map((b) => b.textContent)).toEqual([
      "Nachgedacht: 7s",
      "Nachgedacht: 10s",
      "Nachgedacht: 13s",
    ]);
    const [first, second, third] = answers();
    expect(third).toBe(first);
    expect(second).not.toBe(first);
  });

  it("opens the thought and copies the answer from the click", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<AskPage />);
    type("Frage");
    pressEnter();
    answer();
    const toggle = thoughtToggles()[0]!;
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText(/^Frage verstehen/)).toBeTruthy();

    const message = toggle.parentElement!;
    fireEvent.click(within(message).getByRole("button", { name: "Antwort kopieren" }));
    expect(writeText).toHaveBeenCalledWith(expect.stringMatching(/^Das ist eine Demo/));

    writeText.mockRejectedValueOnce(new DOMException("denied", "NotAllowedError"));
    fireEvent.click(within(message).getByRole("button", { name: "Antwort kopieren" }));
    await act(async () => {});
    expect(toastError).toHaveBeenCalledWith("Die Antwort konnte nicht kopiert werden.");
  });

  it("drops an answer still due when the screen is left", () => {
    const { unmount } = render(<AskPage />);
    const before = vi.getTimerCount();
    type("Frage");
    pressEnter();
    expect(vi.getTimerCount()).toBe(before + 1);
    unmount();
    expect(vi.getTimerCount()).toBe(before);
  });
});
