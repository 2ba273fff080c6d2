import { useEffect, useLayoutEffect, useRef, useState, type ReactElement, type ReactNode } from "react";
import { createPortal } from "react-dom";
import styles from "./tables.module.css";

export interface HoverPreviewProps {
  trigger: ReactElement;
  children: ReactNode;
  openDelay?: number;
  closeDelay?: number;
  side?: "top" | "bottom";
  align?: "start" | "center" | "end";
}

const GAP = 8;
const EDGE = 12;

/** A card shown on hover or focus of its trigger; touch does not open it. */
export function HoverPreview({
  trigger,
  children,
  openDelay = 200,
  closeDelay = 120,
  side = "top",
  align = "center",
}: HoverPreviewProps) {
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const anchor = useRef<HTMLSpanElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const timer = useRef<number | undefined>(undefined);

  const schedule = (next: boolean) => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setOpen(next), next ? openDelay : closeDelay);
  };
  useEffect(() => () => window.clearTimeout(timer.current), []);

  useLayoutEffect(() => {
    if (!open || !anchor.current || !card.current) {
      setPosition(null);
      return;
    }
    const a = anchor.current.getBoundingClientRect();
    const c = card.current.getBoundingClientRect();
    let left = align === "start" ? a.left : align === "end" ? a.right - c.width : a.left + a.width / 2 - c.width / 2;
    left = Math.min(Math.max(left, EDGE), window.innerWidth - EDGE - c.width);
    let top = side === "top" ? a.top - GAP - c.height : a.bottom + GAP;
    top = Math.min(Math.max(top, EDGE), window.innerHeight - EDGE - c.height);
    setPosition({ left, top });
  }, [open, side, align]);

  const onPointerEnter = (event: React.PointerEvent) => {
    if (event.pointerType !== "touch") schedule(true);
  };
  const onPointerLeave = (event: React.PointerEvent) => {
    if (event.pointerType !== "touch") schedule(false);
  };

  return (
    <>
      <span
        ref={anchor}
        className={styles.hoverAnchor}
        onPointerEnter={onPointerEnter}
        onPointerLeave={onPointerLeave}
        onFocus={() => schedule(true)}
        onBlur={() => schedule(false)}
      >
        {trigger}
      </span>
      {open &&
        createPortal(
          <div
            ref={card}
            className={styles.hoverCard}
            style={position ? { left: position.left, top: position.top } : { visibility: "hidden", left: 0, top: 0 }}
            onPointerEnter={onPointerEnter}
            onPointerLeave={onPointerLeave}
          >
            {children}
          </div>,
          document.body,
        )}
    </>
  );
}
