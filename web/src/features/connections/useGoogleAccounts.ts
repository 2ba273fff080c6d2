import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import type { ConnectedAccountEntry, ConnectionStartInput } from "@pylo/contract";
import { apiClient, apiQueryUtils } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { isDesktop } from "../../kits/isDesktop";
import { m } from "../../messages";
import { openExternal } from "../../platform";
import { connectResultToast } from "./connectResult";

export type Purpose = "work" | "private";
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

export function useConsentReturn() {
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

/** The Google accounts, the team accounts they may share into, and what the page does with them. */
export function useGoogleAccounts() {
  const queryClient = useQueryClient();
  const accounts = useQuery(apiQueryUtils.connections.list.queryOptions({ input: {} }));
  const teams = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const invalidateList = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.connections.list.key() });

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

  return {
    googleAccounts,
    teamAccounts,
    startNew,
    grantCalendar,
    grantGmail,
    sync,
    setSharing,
    refresh,
    disconnect,
    askDisconnect,
    grant,
    form: {
      purpose,
      teamVisible,
      targetAccountId,
      autoShare,
      choosePurpose,
      chooseTeam,
      setTeamVisible,
      setAutoShare,
      connectNew,
    },
  };
}

export type GoogleAccounts = ReturnType<typeof useGoogleAccounts>;
