import { useEffect, type RefObject } from "react";

const EDITABLE = "input, textarea, select, [contenteditable=''], [contenteditable='true']";
const DIALOG = "[role='dialog'], [role='alertdialog'], [aria-modal='true']";

/** Whether a key press should be moved into the screen's search box. */
export function shouldTypeIntoSearch(event: KeyboardEvent, input: HTMLInputElement | null): input is HTMLInputElement {
  if (event.key.length !== 1 || event.key === "Process") return false;
  if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return false;
  const target = event.target;
  if (target instanceof Element && (target.closest(EDITABLE) || (target as HTMLElement).isContentEditable))
    return false;
  if (document.querySelector(DIALOG)) return false;
  return input !== null && !input.disabled && !input.readOnly;
}

/** Typing anywhere on the screen goes into its search box, as ordinary input. */
export function useTypeToFocusSearch(inputRef: RefObject<HTMLInputElement | null>): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const input = inputRef.current;
      if (!shouldTypeIntoSearch(event, input)) return;
      event.preventDefault();
      input.focus();
      // The native setter, so React sees the change as typed input.
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(input, input.value + event.key);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [inputRef]);
}
