import { m } from "../../messages";
import { Button, Card, Checkbox } from "../../ui";
import type { AgentSocket } from "./AgentChannel";
import { useWhatsAppAgent } from "./useWhatsAppAgent";
import { WhatsAppAccount } from "./WhatsAppAccount";
import styles from "./WhatsAppPanel.module.css";

export interface WhatsAppPanelProps {
  /** How the channel reaches the agent; tests hand in their own socket. */
  connectSocket?: (url: string) => AgentSocket;
}

export function WhatsAppPanel({ connectSocket }: WhatsAppPanelProps) {
  const agent = useWhatsAppAgent(connectSocket);
  const { bridge, account, qrImage, onlyKnownContacts, setOnlyKnownContacts, agentTrouble, connect } = agent;

  let body;
  if (account && account.status !== "revoked") {
    body = <WhatsAppAccount account={account} agent={agent} />;
  } else if (bridge.available) {
    body = (
      <div className={styles.connectForm}>
        <Checkbox label={m.whatsapp_only_known()} checked={onlyKnownContacts} onCheckedChange={setOnlyKnownContacts} />
        {agentTrouble && (
          <div className={styles.error} role="alert">
            {agentTrouble}
          </div>
        )}
        <div>
          <Button loading={connect.isPending} onClick={() => connect.mutate()}>
            {m.whatsapp_connect()}
          </Button>
        </div>
      </div>
    );
  } else {
    body = (
      <div>
        <strong>{m.whatsapp_native_required()}</strong>
        <p className={styles.muted}>{m.whatsapp_native_required_body()}</p>
      </div>
    );
  }

  return (
    <section className={styles.panel}>
      <h2 className={styles.heading}>{m.whatsapp_title()}</h2>
      <p className={styles.intro}>{m.whatsapp_intro()}</p>
      <Card flush>
        <div className={styles.body}>
          {body}
          {qrImage !== null && (
            <div className={styles.qr}>
              <p>{m.whatsapp_qr_hint()}</p>
              <img src={qrImage} alt={m.whatsapp_qr_alt()} width={220} height={220} className={styles.qrImage} />
            </div>
          )}
        </div>
      </Card>
    </section>
  );
}
