import { useEffect, useState } from "react";
import { m } from "../messages";
import { LightboxButton, LightboxFallback } from "./ImageLightbox";
import { resolveImageUrl } from "./resolveImageUrl";
import { useImageStatus } from "./useImageStatus";
import styles from "./Avatar.module.css";

export type AvatarColor = { background: string; color: string };

const PALETTE_COLOURS = ["blue", "purple", "green", "orange", "teal"];

export const AVATAR_PALETTE: readonly AvatarColor[] = PALETTE_COLOURS.map((name) => ({
  background: `var(--chip-${name}-bg)`,
  color: `var(--chip-${name}-text)`,
}));

/** The same name gets the same colour pair everywhere. */
export function avatarColor(name: string): AvatarColor {
  let hash = 0;
  for (const character of name) {
    // The first UTF-16 unit of each code point (a high surrogate outside the basic plane).
    hash = (Math.imul(hash, 31) + character.charCodeAt(0)) | 0;
  }
  // In a double, |-2^31| is 2^31 and does not overflow.
  return AVATAR_PALETTE[Math.abs(hash) % AVATAR_PALETTE.length];
}

export function initials(name: string): string {
  const parts = name.trim().split(/\s+/).filter(Boolean);
  if (parts.length === 0) return "?";
  const first = parts[0].charAt(0);
  const last = parts.length > 1 ? parts[parts.length - 1].charAt(0) : "";
  return (first + last).toUpperCase();
}

// A picture that loads quickly should not flash the initials first.
const INITIALS_DELAY_MS = 300;

function useDelayPassed(url: string): boolean {
  const [passedFor, setPassedFor] = useState<string | null>(null);
  useEffect(() => {
    if (!url) return;
    const timer = window.setTimeout(() => setPassedFor(url), INITIALS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [url]);
  return passedFor === url;
}

type FaceProps = {
  name: string;
  url: string;
  size: number;
  image: ReturnType<typeof useImageStatus>;
  className?: string;
};

function AvatarFace({ name, url, size, image, className }: FaceProps) {
  const delayPassed = useDelayPassed(url);
  const { status } = image;
  const showInitials = status === "none" || status === "failed" || (status === "loading" && delayPassed);
  const color = avatarColor(name);
  return (
    <span
      role="img"
      aria-label={name}
      className={[styles.avatar, className].filter(Boolean).join(" ")}
      style={{ width: size, height: size, fontSize: size * 0.38, ...color }}
    >
      {showInitials && <span aria-hidden="true">{initials(name)}</span>}
      {url && status !== "failed" && (
        <img
          src={url}
          alt=""
          draggable={false}
          className={status === "loaded" ? styles.image : `${styles.image} ${styles.pending}`}
          onLoad={image.onLoad}
          onError={image.onError}
        />
      )}
    </span>
  );
}

export type AvatarProps = {
  name: string;
  src?: string | null;
  size?: number;
  /** Opens the picture in the lightbox when pressed. */
  lightbox?: boolean;
  /** Alias of `lightbox`; `lightbox` wins when both are given. */
  enlarge?: boolean;
  className?: string;
};

/** The avatar without the lightbox button. */
export function PlainAvatar({ name, src, size = 32, className }: Omit<AvatarProps, "lightbox" | "enlarge">) {
  const url = src ? resolveImageUrl(src) : "";
  const image = useImageStatus(url);
  return <AvatarFace name={name} url={url} size={size} image={image} className={className} />;
}

export function Avatar({ name, src, size = 32, lightbox, enlarge, className }: AvatarProps) {
  const url = src ? resolveImageUrl(src) : "";
  const image = useImageStatus(url);
  const zoomable = lightbox ?? enlarge ?? false;
  const face = (
    <AvatarFace name={name} url={url} size={size} image={image} className={zoomable ? undefined : className} />
  );
  if (!zoomable) return face;
  return (
    <LightboxButton
      label={m.ui_avatar_enlarge({ name })}
      src={image.status === "failed" ? "" : url}
      alt={name}
      fallback={
        <LightboxFallback className={styles.large} style={avatarColor(name)}>
          {initials(name)}
        </LightboxFallback>
      }
      round
      className={className}
    >
      {face}
    </LightboxButton>
  );
}
