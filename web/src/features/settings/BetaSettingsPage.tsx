import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { Card, Checkbox } from "../../ui";
import styles from "./BetaSettingsPage.module.css";

/** Experimental switches, off by default. */
export function BetaSettingsPage() {
  const queryClient = useQueryClient();
  const state = useQuery(apiQueryUtils.connections.gmailContactCreation.queryOptions({ input: {} }));
  const change = useMutation({
    mutationFn: (createFromInbound: boolean) => apiClient.connections.setGmailContactCreation({ createFromInbound }),
    onSettled: () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.connections.gmailContactCreation.key() }),
    onError: () => toast.error(m.beta_change_failed()),
  });
  const hasGmail = state.data?.hasGmail ?? false;
  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.beta_title()}</h1>
      <p className={styles.lead}>{m.beta_lead()}</p>
      <Card>
        <div className={styles.switch}>
          <Checkbox
            label={m.beta_inbound_label()}
            checked={state.data?.createFromInbound ?? false}
            disabled={!hasGmail || !state.data || change.isPending}
            onCheckedChange={(checked) => change.mutate(checked)}
          />
          <p className={styles.hint}>{hasGmail ? m.beta_inbound_hint() : m.beta_connect_gmail_first()}</p>
        </div>
      </Card>
    </div>
  );
}
