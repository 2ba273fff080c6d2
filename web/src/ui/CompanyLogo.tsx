import { useState, type MouseEvent, type PointerEvent } from "react";
import { m } from "../messages";
import { ImageLightbox } from "./ImageLightbox";
import { resolveImageUrl } from "./resolveImageUrl";
import { useImageStatus } from "./useImageStatus";
import styles from "./CompanyLogo.module.css";

export type CompanyLogoProps = {
  name: string;
  logoUrl?: string | null;
  size?: number;
  /** Opens the logo in the lightbox when pressed (default). */
  enlarge?: boolean;
  className?: string;
};

export function companyInitial(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : "?";
}

const stopPointer = (event: PointerEvent) => event.stopPropagation();

export function CompanyLogo({ name, logoUrl, size = 32, enlarge = true, className }: CompanyLogoProps) {
  const url = logoUrl ? resolveImageUrl(logoUrl) : "";
  const image = useImageStatus(url);
  const [open, setOpen] = useState(false);
  const showImage = url !== "" && image.status !== "failed";
  const initial = companyInitial(name);

  const tile = (
    <span
      role="img"
      aria-label={name}
      className={[styles.tile, !enlarge && className].filter(Boolean).join(" ")}
      style={{ width: size, height: size, fontSize: Math.round(size * 0.45) }}
    >
      {showImage ? (
        <img
          src={url}
          alt=""
          draggable={false}
          className={styles.image}
          onLoad={image.onLoad}
          onError={image.onError}
        />
      ) : (
        <span aria-hidden="true">{initial}</span>
      )}
    </span>
  );
  if (!enlarge) return tile;

  const openLightbox = (event: MouseEvent) => {
    event.stopPropagation();
    setOpen(true);
  };
  return (
    <>
      <button
        type="button"
        className={[styles.zoom, className].filter(Boolean).join(" ")}
        aria-label={m.ui_logo_enlarge({ name })}
        onClick={openLightbox}
        onPointerDown={stopPointer}
      >
        {tile}
      </button>
      <ImageLightbox
        open={open}
        onClose={() => setOpen(false)}
        src={showImage ? url : ""}
        alt={name}
        fallback={<span className={styles.large}>{initial}</span>}
      />
    </>
  );
}
