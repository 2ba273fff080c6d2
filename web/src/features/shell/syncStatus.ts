import type { SyncStatusRow } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { IconAlertCircle, IconCalendar, type IconComponent, IconMail, IconUsers, IconWhatsApp } from "../../ui";

export const SYNC_DOCK_DISMISSED_KEY = "pylo.syncDock.dismissed";

/**
 * What the dock shows, reduced to what should bring it back after a dismissal: which rows there
 * are and why each is blocked. Progress alone leaves it unchanged.
 */
export function syncSignature(rows: readonly SyncStatusRow[]): string {
  return rows
    .map((r) => `${r.connectedAccountId}:${r.resource}:${r.blocked?.reason ?? "run"}`)
    .sort()
    .join("|");
}

export type SyncProgress =
  { kind: "ratio"; percent: number; processed: number; total: number } | { kind: "count"; processed: number };

/** A ratio only when the total is known and not exceeded; otherwise a plain count. */
export function syncProgress(row: Pick<SyncStatusRow, "processed" | "total">): SyncProgress {
  const { processed, total } = row;
  if (total !== undefined && total > 0 && processed <= total) {
    return { kind: "ratio", percent: Math.min(100, Math.round((processed / total) * 100)), processed, total };
  }
  return { kind: "count", processed };
}

// Day and month with hour and minute, German conventions in every language: "07.03., 14:05".
const untilFormat = new Intl.DateTimeFormat("de-DE", {
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});

export function blockedReasonText(blocked: NonNullable<SyncStatusRow["blocked"]>): string {
  switch (blocked.reason) {
    case "disconnected":
      return m.shell_sync_reason_disconnected();
    case "captcha":
      return m.shell_sync_reason_captcha();
    case "cooldown": {
      const until = blocked.until === undefined ? Number.NaN : Date.parse(blocked.until);
      if (!Number.isNaN(until)) return m.shell_sync_reason_paused({ until: untilFormat.format(until) });
      return m.shell_sync_reason_signin();
    }
    default:
      return m.shell_sync_reason_signin();
  }
}

export function resourceLabel(resource: string): string {
  switch (resource) {
    case "calendar":
      return m.shell_sync_calendar();
    case "mail":
      return m.shell_sync_mail();
    case "whatsapp":
      return m.shell_sync_whatsapp();
    case "linkedin":
      return m.shell_sync_linkedin();
    default:
      return m.shell_sync_contacts();
  }
}

export function resourceIcon(row: Pick<SyncStatusRow, "resource" | "blocked">): IconComponent {
  if (row.blocked) return IconAlertCircle;
  switch (row.resource) {
    case "calendar":
      return IconCalendar;
    case "mail":
      return IconMail;
    case "whatsapp":
      return IconWhatsApp;
    default:
      return IconUsers;
  }
}

/** The status text of a row: why it is blocked, or how far it has come. */
export function syncRowText(row: SyncStatusRow): string {
  const processed = formatCount(row.processed);
  if (row.blocked) return `${blockedReasonText(row.blocked)} · ${m.shell_sync_processed({ processed })}`;
  const progress = syncProgress(row);
  return progress.kind === "ratio"
    ? m.shell_sync_ratio({ processed, total: formatCount(progress.total) })
    : m.shell_sync_processed({ processed });
}
