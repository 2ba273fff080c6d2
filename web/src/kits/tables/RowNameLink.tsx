import styles from "./tables.module.css";

interface RowNameLinkProps {
  href: string;
  label: string;
  /** Without a profile to open, the name is plain text. */
  linkable: boolean;
  onOpen: () => void;
}

/** A row's name: a real link (new tab with a modifier key), opened in the app on a plain click. */
export function RowNameLink({ href, label, linkable, onOpen }: RowNameLinkProps) {
  if (!linkable) return <span className={styles.name}>{label}</span>;
  return (
    <a
      href={href}
      className={styles.nameLink}
      onClick={(event) => {
        if (event.metaKey || event.ctrlKey || event.shiftKey) return;
        event.preventDefault();
        onOpen();
      }}
    >
      {label}
    </a>
  );
}
