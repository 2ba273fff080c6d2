import { useEffect, useRef, useState } from "react";

/** Open state of a hand-made popover that closes on a pointer press outside its root or on Escape. */
export function usePopover<T extends HTMLElement>(onClose?: () => void) {
  const [open, setOpen] = useState(false);
  const root = useRef<T>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    if (!open) return;
    const close = () => {
      setOpen(false);
      closeRef.current?.();
    };
    const onPointerDown = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) close();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("pointerdown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);
  return { open, setOpen, root };
}
