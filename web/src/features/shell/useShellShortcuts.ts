import { useEffect } from "react";

export interface ShellShortcuts {
  togglePalette: () => void;
  toggleSidebar: () => void;
}

/** Cmd/Ctrl+K toggles the palette and Cmd/Ctrl+B the sidebar, anywhere in the document. */
export function useShellShortcuts({ togglePalette, toggleSidebar }: ShellShortcuts): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      if (key === "k") {
        event.preventDefault();
        togglePalette();
      } else if (key === "b") {
        event.preventDefault();
        toggleSidebar();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [togglePalette, toggleSidebar]);
}
