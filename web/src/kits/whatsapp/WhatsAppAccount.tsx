import { Link } from "@tanstack/react-router";
import type { WhatsAppConnection } from "@pylo/contract";
import { formatDateTime, m } from "../../messages";
import { Badge, Button } from "../../ui";
import type { WhatsAppAgent } from "./useWhatsAppAgent";
import { badgeKind, displayAccountId, isAgentActive, shortError } from "./whatsappModel";
import styles from "./WhatsAppPanel.module.css";

/** The connected account: number, state, delivery figures, trouble, and the agent's buttons. */
export function WhatsAppAccount({ account, agent }: { account: WhatsAppConnection; agent: WhatsAppAgent }) {
  const { bridge, view, online, agentTrouble, refreshBusy, refresh, stop, askStop, connect, remove, askDelete } = agent;
  const statusText = () => {
    if (bridge.available) return view.agentStatus === "idle" ? account.status : view.agentStatus;
    if (online) {
      return account.settings.deviceName
        ? m.whatsapp_status_via_device({ device: account.settings.deviceName })
        : m.whatsapp_status_via_other();
    }
    const lastSeen = account.settings.lastSeenAt ? formatDateTime(account.settings.lastSeenAt) : "";
    return lastSeen
      ? `${m.whatsapp_status_offline()} ${m.whatsapp_status_last_online({ date: lastSeen })}`
      : m.whatsapp_status_offline();
  };

  const badge = () => {
    const kind = badgeKind(bridge.available, account, view.agentStatus, online);
    if (kind === "active") return <Badge tone="green">{m.connections_status_active()}</Badge>;
    if (kind === "waiting") return <Badge tone="neutral">{m.whatsapp_badge_waiting_qr()}</Badge>;
    return <Badge tone="red">{m.connections_status_disconnected()}</Badge>;
  };

  const details = { to: "/settings/konten/$connectionId", params: { connectionId: account.id } } as const;
  const parts = [displayAccountId(account.externalAccountId), statusText()];
  if (view.stats) {
    parts.push(m.whatsapp_delivered({ count: view.stats.flushed }));
    if (view.stats.queued > 0) parts.push(m.whatsapp_waiting({ count: view.stats.queued }));
  }
  return (
    <div className={styles.account}>
      <div className={styles.accountText}>
        <Link {...details} className={styles.accountTitle}>
          {m.whatsapp_connected_title()}
        </Link>
        <div className={styles.muted}>
          {parts.join(" · ")} ·{" "}
          <Link {...details} className={styles.detailsLink}>
            {m.connections_open_details()}
          </Link>
        </div>
        {view.stats?.lastError && (
          <div className={styles.error}>{m.whatsapp_last_error({ error: shortError(view.stats.lastError) })}</div>
        )}
        {agentTrouble && (
          <div className={styles.error} role="alert">
            {agentTrouble}
          </div>
        )}
      </div>
      {badge()}
      {bridge.available && (
        <div className={styles.actions}>
          {isAgentActive(view.agentStatus) ? (
            <>
              <Button size="sm" variant="ghost" loading={refreshBusy} onClick={refresh}>
                {m.whatsapp_update_now()}
              </Button>
              <Button size="sm" variant="ghost" loading={stop.isPending} onClick={askStop}>
                {m.whatsapp_disconnect()}
              </Button>
            </>
          ) : (
            <Button size="sm" loading={connect.isPending} onClick={() => connect.mutate()}>
              {m.whatsapp_reconnect()}
            </Button>
          )}
          <Button size="sm" variant="ghost" loading={remove.isPending} onClick={() => askDelete(account.id)}>
            {m.whatsapp_delete()}
          </Button>
        </div>
      )}
    </div>
  );
}
