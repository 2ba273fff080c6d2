import { Avatar, Badge, type BadgeTone } from "../../ui";
import styles from "./profile.module.css";

export interface Connection {
  id: string;
  name: string;
  role: string;
  imageUrl?: string | null;
  /** "Very Strong", "Strong", "Medium" or "Weak", shown as it is in both languages. */
  strength: string;
}

const TONES: Record<string, BadgeTone> = { "Very Strong": "green", Strong: "teal", Medium: "orange", Weak: "neutral" };

/** People with a relationship-strength badge, as a wrapping row of small entries. */
export function ConnectionsList({ connections }: { connections: readonly Connection[] }) {
  return (
    <div className={styles.connections}>
      {connections.map((c) => (
        <div key={c.id} className={styles.connection}>
          <Avatar name={c.name} src={c.imageUrl} size={40} lightbox />
          <strong className={styles.connectionName}>{c.name}</strong>
          <span className={styles.muted}>{c.role}</span>
          <Badge tone={TONES[c.strength] ?? "neutral"}>{c.strength}</Badge>
        </div>
      ))}
    </div>
  );
}
