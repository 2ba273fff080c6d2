import type { ReactNode } from "react";
import { formatDate, m } from "../messages";
import { IconBell, IconCalendar, IconChat, IconMail } from "./icons";
import styles from "./InteractionList.module.css";

export type InteractionKind = "meeting" | "email" | "call" | "whatsapp" | "alert" | "note";

export type InteractionItem = {
  id: string;
  kind: InteractionKind;
  label: ReactNode;
  date: string | number | Date;
};

const ICONS: Record<InteractionKind, (props: { size?: number }) => ReactNode> = {
  meeting: IconCalendar,
  email: IconMail,
  alert: IconBell,
  call: IconChat,
  whatsapp: IconChat,
  note: IconChat,
};

export function InteractionList({ items }: { items: readonly InteractionItem[] }) {
  if (items.length === 0) return <p className={styles.empty}>{m.interactions_empty()}</p>;
  return (
    <ul className={styles.list}>
      {items.map((item) => {
        // An unknown kind keeps its row with an empty tile.
        const Icon = Object.hasOwn(ICONS, item.kind) ? ICONS[item.kind] : null;
        return (
          <li key={item.id} className={styles.row}>
            <span className={styles.tile} aria-hidden="true">
              {Icon && <Icon size={14} />}
            </span>
            <span className={styles.label}>{item.label}</span>
            <span className={styles.date}>{formatDate(item.date)}</span>
          </li>
        );
      })}
    </ul>
  );
}
