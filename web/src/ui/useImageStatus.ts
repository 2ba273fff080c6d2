import { useState } from "react";

export type ImageStatus = "none" | "loading" | "loaded" | "failed";

/**
 * Load state of one picture address. The state belongs to the address it was seen for, so a new
 * address starts over as "loading" without an effect.
 */
export function useImageStatus(url: string) {
  const [seen, setSeen] = useState<{ url: string; status: ImageStatus }>({ url: "", status: "none" });
  const status: ImageStatus = !url ? "none" : seen.url === url ? seen.status : "loading";
  return {
    status,
    onLoad: () => setSeen({ url, status: "loaded" }),
    onError: () => setSeen({ url, status: "failed" }),
  };
}
