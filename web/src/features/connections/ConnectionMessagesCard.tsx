import { Link } from "@tanstack/react-router";
import type { ConnectionMessage } from "@pylo/contract";
import { formatDateTime, formatLocalCount, m } from "../../messages";
import { Avatar, Badge, Button, Card } from "../../ui";

import { useConnectionMessages } from "./useConnectionDetail";
import styles from "./ConnectionDetailPage.module.css";

function MessageItem({ message }: { message: ConnectionMessage }) {
  const counterpart = message.counterpartName || message.counterpartPhone || message.counterpartJid || "—";
  return (
    <li className={styles.messageRow}>
      <div className={styles.messageHead}>
        {message.direction === "inbound" ? (
          <Badge tone="teal">{m.connection_inbound()}</Badge>
        ) : (
          <Badge>{m.connection_outbound()}</Badge>
        )}
        <span className={styles.strong}>{counterpart}</span>
        {message.counterpartName && message.counterpartPhone && (
          <span className={styles.faint}>{message.counterpartPhone}</span>
        )}
        <span className={styles.grow} />
        {message.personId ? (
          <Link to="/personen/$personId" params={{ personId: message.personId }} className={styles.personLink}>
            <Avatar name={message.personName ?? "?"} size={24} />
            {message.personName}
          </Link>
        ) : (
          <Badge tone="orange">{m.connection_unassigned()}</Badge>
        )}
        <span className={styles.faintSmall}>{formatDateTime(message.occurredAt)}</span>
      </div>
      {message.text !== null ? (
        <p className={styles.messageText}>{message.text}</p>
      ) : (
        <p className={styles.faint}>{m.connection_no_text({ kind: message.kind })}</p>
      )}
    </li>
  );
}

export function ConnectionMessagesCard({ connectionId }: { connectionId: string }) {
  const { messages, loadMore } = useConnectionMessages(connectionId);
  const data = messages.data;
  return (
    <Card title={m.connection_messages_title()}>
      {data && data.total > 0 && (
        <p className={styles.cardLead}>
          {m.connection_messages_count({ n: data.total, count: formatLocalCount(data.total) })}
        </p>
      )}
      {messages.isPending ? (
        <p className={styles.mutedSmall}>{m.page_loading()}</p>
      ) : !data || data.rows.length === 0 ? (
        <p className={styles.mutedSmall}>{m.connection_messages_empty()}</p>
      ) : (
        <ul className={styles.plainList}>
          {data.rows.map((message) => (
            <MessageItem key={message.id} message={message} />
          ))}
        </ul>
      )}
      {data && data.rows.length < data.total && (
        <Button size="sm" variant="ghost" loading={messages.isFetching} onClick={loadMore}>
          {m.connection_load_more()}
        </Button>
      )}
    </Card>
  );
}
