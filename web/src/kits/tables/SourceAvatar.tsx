import { Avatar, PlainAvatar } from "../../ui";
import { HoverPreview } from "./HoverPreview";
import styles from "./tables.module.css";

export interface TableSource {
  userId: string;
  name?: string | null;
  email?: string | null;
  image?: string | null;
}

export const sourceName = (source: TableSource) => source.name || source.email || source.userId;

/** A team member a contact belongs to: a small avatar with a preview on hover or focus. */
export function SourceAvatar({ source }: { source: TableSource }) {
  const name = sourceName(source);
  return (
    <HoverPreview
      trigger={
        <button type="button" className={styles.sourceAvatar} aria-label={name}>
          <PlainAvatar name={name} src={source.image} size={24} />
        </button>
      }
    >
      <div className={styles.sourcePreview}>
        <Avatar name={name} src={source.image} size={40} lightbox />
        <span className={styles.sourcePreviewName}>{name}</span>
      </div>
    </HoverPreview>
  );
}
