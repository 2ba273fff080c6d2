import { Link } from "@tanstack/react-router";
import type { ConnectedAccountEntry } from "@pylo/contract";
import { formatDateTime, m } from "../../messages";
import { Badge, Button, IconGoogle } from "../../ui";
import type { GoogleAccounts } from "./useGoogleAccounts";
import styles from "./ConnectedAccountsPage.module.css";

function accountSummary(account: ConnectedAccountEntry): string {
  const parts: string[] = [
    account.purpose === "work" ? m.connections_purpose_work() : m.connections_purpose_private(),
    account.teamVisible ? m.connections_team_visible() : m.connections_only_me(),
  ];
  if (account.targetAccountName) {
    parts.push(
      account.autoShareContacts
        ? m.connections_shares_into({ name: account.targetAccountName })
        : m.connections_assigned_not_sharing({ name: account.targetAccountName }),
    );
  }
  parts.push(account.scopes.length > 0 ? account.scopes.join(", ") : m.connections_scopes_none());
  if (account.lastFullSyncAt) parts.push(m.connections_sync_time({ date: formatDateTime(account.lastFullSyncAt) }));
  return parts.join(" · ");
}

/** One Google account: its summary, state and the changes it allows while active. */
export function GoogleAccountRow({ account, actions }: { account: ConnectedAccountEntry; actions: GoogleAccounts }) {
  const { grantCalendar, grantGmail, sync, setSharing, refresh, disconnect, askDisconnect, grant } = actions;
  const details = { to: "/settings/konten/$connectionId", params: { connectionId: account.id } } as const;
  const active = account.status === "active";
  return (
    <div key={account.id} className={styles.row} data-testid="google-account">
      <IconGoogle size={18} />
      <div className={styles.rowText}>
        <Link {...details} className={styles.accountName}>
          {account.email ?? account.provider}
        </Link>
        <div className={styles.muted}>
          {accountSummary(account)} ·{" "}
          <Link {...details} className={styles.detailsLink}>
            {m.connections_open_details()}
          </Link>
        </div>
      </div>
      {active ? (
        <Badge tone="green">{m.connections_status_active()}</Badge>
      ) : (
        <Badge tone="red">{m.connections_status_disconnected()}</Badge>
      )}
      {active && (
        <div className={styles.rowActions}>
          {!account.scopes.includes("calendar") && (
            <Button
              size="sm"
              variant="ghost"
              loading={grantCalendar.isPending}
              onClick={() => grant(account, "calendar")}
            >
              {m.connections_grant_calendar()}
            </Button>
          )}
          {!account.scopes.includes("gmail") && (
            <Button size="sm" variant="ghost" loading={grantGmail.isPending} onClick={() => grant(account, "gmail")}>
              {m.connections_grant_gmail()}
            </Button>
          )}
          {account.scopes.some((s) => s === "contacts" || s === "calendar" || s === "gmail") && (
            <Button size="sm" variant="ghost" loading={sync.isPending} onClick={() => sync.mutate(account.id)}>
              {m.connections_sync_now()}
            </Button>
          )}
          {account.targetAccountId && (
            <Button size="sm" variant="ghost" loading={setSharing.isPending} onClick={() => setSharing.mutate(account)}>
              {account.autoShareContacts ? m.connections_stop_sharing() : m.connections_share()}
            </Button>
          )}
          <Button size="sm" variant="ghost" loading={refresh.isPending} onClick={() => refresh.mutate(account.id)}>
            {m.connections_check_token()}
          </Button>
          <Button
            size="sm"
            variant="secondary"
            loading={disconnect.isPending}
            onClick={() => askDisconnect(account.id)}
          >
            {m.connections_disconnect()}
          </Button>
        </div>
      )}
    </div>
  );
}
