import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { apiClient, apiQueryUtils } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { isDesktop } from "../../kits/isDesktop";
import { toast } from "../../kits/feedback/toast";
import type { ConnectedAccountEntry, ConnectionStartInput } from "@pylo/contract";
import { formatDateTime, m } from "../../messages";
import { openExternal } from "../../platform";
import { Badge, Button, Card, Checkbox, Divider, IconGoogle, IconPlus } from "../../ui";
import { LinkedInPanel } from "../../kits/linkedin/LinkedInPanel";
import { WhatsAppPanel } from "../../kits/whatsapp/WhatsAppPanel";
import { connectResultToast } from "./connectResult";
import { PanelErrorBoundary } from "./PanelErrorBoundary";
import styles from "./ConnectedAccountsPage.module.css";

type Purpose = "work" | "private";
type Scope = "contacts" | "calendar" | "gmail";

/** Opens Google's consent page: in the system browser from the desktop program, else in this tab. */
function useConsentFlow(errorText: () => string) {
  return useMutation({
    mutationFn: (input: Omit<ConnectionStartInput, "clientKind">) =>
      apiClient.connections.start({ ...input, clientKind: isDesktop ? "desktop" : "web" }),
    onSuccess: ({ url }) => {
      // The address comes from the server; only a web page may be opened from it.
      if (!/^https?:\/\//i.test(url)) {
        toast.error(errorText());
        return;
      }
      if (isDesktop) {
        openExternal(url);
        toast(m.connections_browser_opened());
      } else {
        window.location.assign(url);
      }
    },
    onError: () => toast.error(errorText()),
  });
}

function useConsentReturn() {
  const { connect } = useSearch({ strict: false }) as { connect?: string };
  const navigate = useNavigate();
  const handled = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (handled.current === connect) return;
    handled.current = connect;
    const result = connectResultToast(connect);
    if (!result) return;
    if (result.kind === "success") toast.success(result.text);
    else toast.error(result.text);
    // No view transition: one may still be running for the page load, and a second would cut it off.
    void navigate({ to: "/settings/konten", search: {}, replace: true, viewTransition: false });
  }, [connect, navigate]);
}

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

export function ConnectedAccountsPage() {
  useConsentReturn();
  const queryClient = useQueryClient();
  const accounts = useQuery(apiQueryUtils.connections.list.queryOptions({ input: {} }));
  const teams = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const invalidateList = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.connections.list.key() });

  const [formOpen, setFormOpen] = useState(false);
  const [purpose, setPurpose] = useState<Purpose>("work");
  const [teamVisible, setTeamVisible] = useState(true);
  const [targetAccountId, setTargetAccountId] = useState("");
  const [autoShare, setAutoShare] = useState(false);

  const startNew = useConsentFlow(() => m.connections_start_error());
  const grantCalendar = useConsentFlow(() => m.connections_grant_error());
  const grantGmail = useConsentFlow(() => m.connections_grant_error());

  const sync = useMutation({
    mutationFn: (id: string) => apiClient.connections.sync({ id }),
    onSuccess: () => toast.success(m.connections_sync_queued()),
    onError: () => toast.error(m.connections_sync_error()),
  });
  const setSharing = useMutation({
    mutationFn: (account: ConnectedAccountEntry) =>
      apiClient.connections.setSharing({ id: account.id, autoShareContacts: !account.autoShareContacts }),
    onSuccess: ({ shared, revoked }) => {
      if (shared > 0) toast.success(m.connections_shared_count({ n: shared, shared }));
      else if (revoked > 0) toast(m.connections_revoked_count({ n: revoked, revoked }));
      else toast(m.connections_saved());
      void invalidateList();
    },
    onError: () => toast.error(m.connections_sharing_error()),
  });
  const refresh = useMutation({
    mutationFn: (id: string) => apiClient.connections.refresh({ id }),
    onSuccess: ({ ok }) => {
      if (ok) {
        toast.success(m.connections_token_refreshed());
        return;
      }
      toast.error(m.connections_token_revoked());
      void invalidateList();
    },
  });
  const disconnect = useMutation({
    mutationFn: (id: string) => apiClient.connections.disconnect({ id }),
    onSuccess: () => {
      toast(m.connections_disconnected());
      void invalidateList();
    },
  });

  const askDisconnect = async (id: string) => {
    const yes = await confirm({
      title: m.connections_confirm_disconnect_title(),
      description: m.connections_confirm_disconnect_body(),
      confirmLabel: m.connections_disconnect(),
    });
    if (yes) disconnect.mutate(id);
  };

  const teamAccounts = (teams.data ?? []).filter((t) => t.kind === "team");
  const googleAccounts = (accounts.data ?? []).filter((a) => a.provider === "google");

  const choosePurpose = (next: Purpose) => {
    setPurpose(next);
    setTeamVisible(next === "work");
  };
  const chooseTeam = (id: string) => {
    setTargetAccountId(id);
    setAutoShare(id !== "");
  };
  const connectNew = () =>
    startNew.mutate({
      purpose,
      teamVisible,
      scopes: ["contacts"],
      ...(targetAccountId ? { targetAccountId } : {}),
      autoShareContacts: targetAccountId !== "" && autoShare,
    });
  const grant = (account: ConnectedAccountEntry, scope: Scope) =>
    (scope === "calendar" ? grantCalendar : grantGmail).mutate({
      purpose: account.purpose,
      teamVisible: account.teamVisible,
      scopes: [scope],
    });

  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.connections_title()}</h1>
      <h2 className={styles.sectionHeading}>{m.connections_google_heading()}</h2>
      <Card flush>
        {googleAccounts.map((account) => {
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
                    <Button
                      size="sm"
                      variant="ghost"
                      loading={grantGmail.isPending}
                      onClick={() => grant(account, "gmail")}
                    >
                      {m.connections_grant_gmail()}
                    </Button>
                  )}
                  {account.scopes.some((s) => s === "contacts" || s === "calendar" || s === "gmail") && (
                    <Button size="sm" variant="ghost" loading={sync.isPending} onClick={() => sync.mutate(account.id)}>
                      {m.connections_sync_now()}
                    </Button>
                  )}
                  {account.targetAccountId && (
                    <Button
                      size="sm"
                      variant="ghost"
                      loading={setSharing.isPending}
                      onClick={() => setSharing.mutate(account)}
                    >
                      {account.autoShareContacts ? m.connections_stop_sharing() : m.connections_share()}
                    </Button>
                  )}
                  <Button
                    size="sm"
                    variant="ghost"
                    loading={refresh.isPending}
                    onClick={() => refresh.mutate(account.id)}
                  >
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
        })}
        {googleAccounts.length === 0 && <p className={styles.empty}>{m.connections_empty()}</p>}
        <div className={styles.footer}>
          {!formOpen ? (
            <Button variant="ghost" icon={<IconPlus size={15} />} onClick={() => setFormOpen(true)}>
              {m.connections_connect_account()}
            </Button>
          ) : (
            <div className={styles.form}>
              <Divider label={m.connections_new_account()} />
              <div className={styles.purpose}>
                <Button
                  size="sm"
                  variant={purpose === "work" ? "primary" : "secondary"}
                  onClick={() => choosePurpose("work")}
                >
                  {m.connections_choose_work()}
                </Button>
                <Button
                  size="sm"
                  variant={purpose === "private" ? "primary" : "secondary"}
                  onClick={() => choosePurpose("private")}
                >
                  {m.connections_choose_private()}
                </Button>
              </div>
              <Checkbox
                label={m.connections_team_visible_box()}
                checked={teamVisible}
                onCheckedChange={setTeamVisible}
              />
              {teamAccounts.length > 0 && (
                <>
                  <Divider label={m.connections_team_divider()} />
                  <label className={styles.teamField}>
                    <span>{m.connections_team_label()}</span>
                    <select
                      className={styles.select}
                      value={targetAccountId}
                      onChange={(event) => chooseTeam(event.target.value)}
                    >
                      <option value="">{m.connections_team_none()}</option>
                      {teamAccounts.map((team) => (
                        <option key={team.accountId} value={team.accountId}>
                          {team.name}
                        </option>
                      ))}
                    </select>
                  </label>
                  {targetAccountId !== "" && (
                    <>
                      <Checkbox
                        label={m.connections_auto_share_box()}
                        checked={autoShare}
                        onCheckedChange={setAutoShare}
                      />
                      <p className={styles.muted}>{m.connections_team_note()}</p>
                    </>
                  )}
                </>
              )}
              <div className={styles.formActions}>
                <Button icon={<IconGoogle size={15} />} loading={startNew.isPending} onClick={connectNew}>
                  {m.connections_connect_google()}
                </Button>
                <Button variant="ghost" onClick={() => setFormOpen(false)}>
                  {m.connections_cancel()}
                </Button>
              </div>
            </div>
          )}
        </div>
      </Card>
      <PanelErrorBoundary title={m.connections_panel_whatsapp()}>
        <WhatsAppPanel />
      </PanelErrorBoundary>
      <PanelErrorBoundary title={m.connections_panel_linkedin()}>
        <LinkedInPanel />
      </PanelErrorBoundary>
    </div>
  );
}
