import { useState } from "react";
import { m } from "../../messages";
import { Button, Card, IconPlus } from "../../ui";
import { LinkedInPanel } from "../../kits/linkedin/LinkedInPanel";
import { WhatsAppPanel } from "../../kits/whatsapp/WhatsAppPanel";
import { GoogleAccountRow } from "./GoogleAccountRow";
import { NewAccountForm } from "./NewAccountForm";
import { PanelErrorBoundary } from "./PanelErrorBoundary";
import { useConsentReturn, useGoogleAccounts } from "./useGoogleAccounts";
import styles from "./ConnectedAccountsPage.module.css";

export function ConnectedAccountsPage() {
  useConsentReturn();
  const actions = useGoogleAccounts();
  const [formOpen, setFormOpen] = useState(false);

  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.connections_title()}</h1>
      <h2 className={styles.sectionHeading}>{m.connections_google_heading()}</h2>
      <Card flush>
        {actions.googleAccounts.map((account) => (
          <GoogleAccountRow key={account.id} account={account} actions={actions} />
        ))}
        {actions.googleAccounts.length === 0 && <p className={styles.empty}>{m.connections_empty()}</p>}
        <div className={styles.footer}>
          {!formOpen ? (
            <Button variant="ghost" icon={<IconPlus size={15} />} onClick={() => setFormOpen(true)}>
              {m.connections_connect_account()}
            </Button>
          ) : (
            <NewAccountForm actions={actions} onCancel={() => setFormOpen(false)} />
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
