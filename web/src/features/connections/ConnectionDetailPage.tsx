import { Link, useParams } from "@tanstack/react-router";
import type { ReactNode } from "react";
import type { ConnectedAccountEntry, ObservationRow } from "@pylo/contract";
import { errorText } from "../../api";
import { formatDateTime, m } from "../../messages";
import { Badge, Card } from "../../ui";
import { ConnectionMessagesCard } from "./ConnectionMessagesCard";

import { UnmatchedIdentitiesCard } from "./UnmatchedIdentitiesCard";
import { useConnectionDetail } from "./useConnectionDetail";
import styles from "./ConnectionDetailPage.module.css";

const germanDateTime = new Intl.DateTimeFormat("de-DE", { dateStyle: "medium", timeStyle: "short" });

/** Said as the accounts list says it: a connection that is not active is disconnected, whatever the cause. */
function StatusBadge({ status }: { status: ConnectedAccountEntry["status"] }) {
  return status === "active" ? (
    <Badge tone="green">{m.connections_status_active()}</Badge>
  ) : (
    <Badge tone="red">{m.connections_status_disconnected()}</Badge>
  );
}

function OverviewCard({ connection }: { connection: ConnectedAccountEntry }) {
  const rows: [string, ReactNode][] = [
    [m.connection_provider(), connection.provider],
    [m.connection_status(), <StatusBadge key="status" status={connection.status} />],
    [
      m.connection_purpose(),
      connection.purpose === "work" ? m.connection_purpose_work() : m.connection_purpose_private(),
    ],
    [m.connection_scopes(), connection.scopes.length > 0 ? connection.scopes.join(", ") : m.connection_scopes_none()],
    [m.connection_connected_since(), formatDateTime(connection.connectedAt)],
  ];
  if (connection.lastFullSyncAt) rows.push([m.connection_last_sync(), formatDateTime(connection.lastFullSyncAt)]);
  return (
    <Card title={m.connection_overview()}>
      <dl className={styles.connectionDetailGrid}>
        {rows.map(([label, value]) => (
          <div key={label} className={styles.detailPair}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </Card>
  );
}

function ObservationCard({ row }: { row: ObservationRow }) {
  return (
    <Card flush>
      <details>
        <summary className={styles.summary}>
          <code className={styles.sourceId}>{row.sourceId}</code>
          <span className={styles.grow} />
          {row.supersededAt ? (
            <Badge>{m.connection_superseded()}</Badge>
          ) : (
            <Badge tone="green">{m.connection_current()}</Badge>
          )}
          <span className={styles.faintSmall}>{germanDateTime.format(row.observedAt)}</span>
        </summary>
        <pre className={styles.payload}>{JSON.stringify(row.rawPayload, null, 2)}</pre>
      </details>
    </Card>
  );
}

/** One connected account: overview, WhatsApp identities and messages, and the raw observations. */
export function ConnectionDetailPage() {
  const { connectionId } = useParams({ from: "/_app/settings/konten_/$connectionId" });
  const { connection, observations } = useConnectionDetail(connectionId);
  const data = observations.data;
  return (
    <div className={styles.page}>
      <Link to="/settings/konten" className={styles.back}>
        ← {m.connection_back()}
      </Link>
      <h1 className={styles.title}>{m.connection_title()}</h1>
      {connection && <OverviewCard connection={connection} />}
      {connection?.provider === "whatsapp" && (
        <>
          <UnmatchedIdentitiesCard />
          <ConnectionMessagesCard connectionId={connection.id} />
        </>
      )}
      <h2 className={styles.rawHeading}>{m.connection_raw()}</h2>
      {observations.isPending ? (
        <p className={styles.mutedSmall}>{m.page_loading()}</p>
      ) : observations.isError ? (
        <p className={styles.error}>{errorText(observations.error, m.connection_observations_error())}</p>
      ) : data && data.total > 0 ? (
        <>
          <p className={styles.mutedSmall}>
            {m.connection_observations_count({ n: data.total, total: data.total, current: data.current })}
            {data.total > 100 && m.connection_observations_first()}
          </p>
          <div className={styles.observations}>
            {data.rows.map((row) => (
              <ObservationCard key={row.id} row={row} />
            ))}
          </div>
        </>
      ) : (
        <Card>
          <p className={styles.mutedSmall}>{m.connection_observations_empty()}</p>
        </Card>
      )}
    </div>
  );
}
