import * as Dialog from "@radix-ui/react-dialog";
import {
  useRef,
  useState,
  type CSSProperties,
  type MouseEvent,
  type PointerEvent,
  type ReactNode,
  type SyntheticEvent,
} from "react";
import { m } from "../messages";
import { IconClose } from "./icons";
import a11y from "./a11y.module.css";
import styles from "./ImageLightbox.module.css";

export type ImageLightboxProps = {
  open: boolean;
  onClose: () => void;
  src?: string | null;
  alt: string;
  /** Shown instead of the image when there is none. */
  fallback?: ReactNode;
};

// The viewer is often opened from inside a clickable row, and React passes events from the portal
// up the component tree: what happens inside the viewer must not reach that row. (The overlay lets
// its pointer-down through: the dialog closes on it from a document listener.)
const stop = (event: SyntheticEvent) => event.stopPropagation();

export function ImageLightbox({ open, onClose, src, alt, fallback }: ImageLightboxProps) {
  const closeRef = useRef<HTMLButtonElement>(null);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className={styles.overlay} onClick={stop} />
        <Dialog.Content
          className={styles.content}
          aria-describedby={undefined}
          onClick={stop}
          onPointerDown={stop}
          onKeyDown={stop}
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            closeRef.current?.focus();
          }}
        >
          <Dialog.Title className={a11y.srOnly}>{alt}</Dialog.Title>
          <div className={styles.figure}>{src ? <img className={styles.image} src={src} alt={alt} /> : fallback}</div>
          <Dialog.Close ref={closeRef} className={styles.close} aria-label={m.ui_lightbox_close()}>
            <IconClose size={18} />
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The stand-in the lightbox shows for a picture that is missing or failed: a large centred block. */
export function LightboxFallback({
  className,
  style,
  children,
}: {
  className: string;
  style?: CSSProperties;
  children: ReactNode;
}) {
  return (
    <span className={`${styles.fallback} ${className}`} style={style}>
      {children}
    </span>
  );
}

export type LightboxButtonProps = {
  /** The button's accessible name. */
  label: string;
  /** The picture to show large; empty when there is none or it failed to load. */
  src: string;
  alt: string;
  fallback: ReactNode;
  round?: boolean;
  className?: string;
  children: ReactNode;
};

const stopPointer = (event: PointerEvent) => event.stopPropagation();

/** A small picture that opens in the lightbox when pressed, without the press reaching the row around it. */
export function LightboxButton({ label, src, alt, fallback, round, className, children }: LightboxButtonProps) {
  const [open, setOpen] = useState(false);
  const openLightbox = (event: MouseEvent) => {
    event.stopPropagation();
    setOpen(true);
  };
  return (
    <>
      <button
        type="button"
        className={[styles.zoom, round && styles.round, className].filter(Boolean).join(" ")}
        aria-label={label}
        onClick={openLightbox}
        onPointerDown={stopPointer}
      >
        {children}
      </button>
      {/* Mounted only while open: a table shows dozens of pictures and opens one at most. */}
      {open && <ImageLightbox open onClose={() => setOpen(false)} src={src} alt={alt} fallback={fallback} />}
    </>
  );
}
