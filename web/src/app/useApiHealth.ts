import { useCallback, useEffect, useState } from "react";
import { API_BASE, platformFetch } from "../platform";

export const HEALTH_INTERVAL_MS = 15_000;

export interface ApiHealth {
  online: boolean;
  checking: boolean;
  retry(): void;
}

function networkFlag(): boolean {
  return typeof navigator.onLine === "boolean" ? navigator.onLine : true;
}

/** Polls the API's health every 15 s while the system reports a network connection. */
export function useApiHealth(): ApiHealth {
  const [network, setNetwork] = useState(networkFlag);
  const [healthy, setHealthy] = useState(true);
  const [checking, setChecking] = useState(false);
  const [retries, setRetries] = useState(0);

  useEffect(() => {
    const onOnline = () => {
      setNetwork(true);
      setRetries((n) => n + 1);
    };
    const onOffline = () => {
      setNetwork(false);
      setHealthy(false);
    };
    window.addEventListener("online", onOnline);
    window.addEventListener("offline", onOffline);
    return () => {
      window.removeEventListener("online", onOnline);
      window.removeEventListener("offline", onOffline);
    };
  }, []);

  useEffect(() => {
    if (!network) {
      setHealthy(false);
      setChecking(false);
      return;
    }
    let current: AbortController | null = null;
    const check = async () => {
      // A new check replaces one still in flight: overlapping answers are dropped, not queued.
      current?.abort();
      const controller = new AbortController();
      current = controller;
      setChecking(true);
      let ok = false;
      try {
        const response = await platformFetch(`${API_BASE}/api/v1/health`, {
          cache: "no-store",
          signal: controller.signal,
        });
        ok = response.ok;
        // Only the status counts; release the body without reading it.
        response.body?.cancel().catch(() => {});
      } catch {
        ok = false;
      }
      if (current !== controller || controller.signal.aborted) return;
      setHealthy(ok);
      setChecking(false);
    };
    void check();
    const timer = window.setInterval(() => void check(), HEALTH_INTERVAL_MS);
    return () => {
      window.clearInterval(timer);
      current?.abort();
      current = null;
    };
  }, [network, retries]);

  const retry = useCallback(() => setRetries((n) => n + 1), []);
  return { online: network && healthy, checking, retry };
}
