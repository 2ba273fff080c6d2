import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { withLocale } from "../ui/testLocale";
import { RecoveredNotice } from "./RecoveredNotice";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("../kits/feedback/toast", () => ({ toast: { error: (text: string) => toasts.push(text) } }));

withLocale("de");

type Flagged = { __PYLO_PAGE_RECOVERED__?: unknown };

afterEach(() => {
  delete (window as Flagged).__PYLO_PAGE_RECOVERED__;
  toasts.length = 0;
});

describe("RecoveredNotice", () => {
  it.each([
    [
      "the page the program loaded again after a crash",
      true,
      ["Die Seite war abgestürzt und wurde neu geladen. Ungespeicherte Eingaben sind verloren."],
    ],
    ["any other page load", undefined, []],
  ])("%s", (_, flag, expected) => {
    if (flag !== undefined) (window as Flagged).__PYLO_PAGE_RECOVERED__ = flag;
    const { rerender } = render(<RecoveredNotice />);
    // Rendering again (the shell's updates) tells nothing more.
    rerender(<RecoveredNotice />);
    expect(toasts).toEqual(expected);
  });
});
