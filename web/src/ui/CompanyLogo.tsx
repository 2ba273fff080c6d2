import { m } from "../messages";
import { LightboxButton, LightboxFallback } from "./ImageLightbox";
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

export function CompanyLogo({ name, logoUrl, size = 32, enlarge = true, className }: CompanyLogoProps) {
  const url = logoUrl ? resolveImageUrl(logoUrl) : "";
  const image = useImageStatus(url);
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

  return (
    <LightboxButton
      label={m.ui_logo_enlarge({ name })}
      src={showImage ? url : ""}
      alt={name}
      fallback={<LightboxFallback className={styles.large}>{initial}</LightboxFallback>}
      className={className}
    >
      {tile}
    </LightboxButton>
  );
}
