import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ToastHost, toastAfterReload } from "./toast";

afterEach(() => window.sessionStorage.clear());

describe("a toast carried across a reload", () => {
  it("is said once, by the page the reload brings", async () => {
    toastAfterReload("Team „Nordlicht“ gegründet.");
    // The page that asked for it reloads without showing it.
    expect(screen.queryByText("Team „Nordlicht“ gegründet.")).toBeNull();

    const first = render(<ToastHost />);
    expect(await screen.findByText("Team „Nordlicht“ gegründet.")).toBeTruthy();
    first.unmount();

    // A further load of the same tab says nothing again.
    await act(async () => {
      render(<ToastHost />);
    });
    expect(screen.queryByText("Team „Nordlicht“ gegründet.")).toBeNull();
  });
});
