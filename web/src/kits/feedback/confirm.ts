import type { ReactElement } from "react";

export interface ConfirmRequest {
  title: string;
  description?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: "default" | "danger";
  icon?: ReactElement;
}

export interface PendingConfirm {
  request: ConfirmRequest;
  answer(yes: boolean): void;
}

type Show = (pending: PendingConfirm | null) => void;

// Only the last mounted host is used; at most one request is pending.
let host: Show | null = null;
let pending: PendingConfirm | null = null;

function settle(yes: boolean): void {
  const current = pending;
  pending = null;
  current?.answer(yes);
}

/** Asks the user; resolves false on cancel, on a newer request, or when no host is mounted. */
export function confirm(request: ConfirmRequest): Promise<boolean> {
  if (!host) return Promise.resolve(false);
  settle(false);
  const show = host;
  return new Promise<boolean>((resolve) => {
    const entry: PendingConfirm = {
      request,
      answer: (yes) => {
        show(null);
        resolve(yes);
      },
    };
    pending = entry;
    show(entry);
  });
}

/** The host's side: answers the pending request, if it is still the one shown. */
export function answerConfirm(entry: PendingConfirm, yes: boolean): void {
  if (pending === entry) settle(yes);
}

export function registerConfirmHost(show: Show): () => void {
  host = show;
  return () => {
    if (host !== show) return;
    settle(false);
    host = null;
  };
}
