import { useRef, useState } from "react";
import { m } from "../../messages";
import { Badge, IconClose, IconPhone, IconPlus } from "../../ui";
import { flagEmojiForPhone, MIN_PHONE_LENGTH, phoneTypeLabel, sortedPhones, telHref } from "./phoneRules";
import styles from "./person.module.css";

interface Props {
  phones: readonly { id: string; phone: string; type: string | null }[];
  onAdd?: (phone: string) => void;
  onRemove?: (id: string) => void;
}

/** Phone numbers as call links with flag and type, removal, and an add field. */
export function PhoneList({ phones, onAdd, onRemove }: Props) {
  const [adding, setAdding] = useState(false);
  const [text, setText] = useState("");
  // Enter closes the field before leaving it would close it a second time.
  const openRef = useRef(false);
  const open = () => {
    openRef.current = true;
    setAdding(true);
  };
  const close = (save: boolean) => {
    if (!openRef.current) return;
    openRef.current = false;
    setAdding(false);
    setText("");
    const phone = text.trim();
    if (save && phone.length >= MIN_PHONE_LENGTH) onAdd?.(phone);
  };
  return (
    <div className={styles.phoneList}>
      {phones.length === 0 && !onAdd && <p className={styles.muted}>{m.email_empty()}</p>}
      {sortedPhones(phones).map((p) => {
        const flag = flagEmojiForPhone(p.phone);
        return (
          <div key={p.id} className={styles.phoneRow}>
            <span className={styles.phoneTile}>
              <IconPhone size={14} />
            </span>
            <a className={styles.phoneLink} href={telHref(p.phone)}>
              {flag && <span aria-hidden="true">{flag} </span>}
              {p.phone}
            </a>
            {p.type && <Badge>{phoneTypeLabel(p.type)}</Badge>}
            {onRemove && (
              <button
                type="button"
                className={styles.rowRemove}
                aria-label={m.email_remove({ label: p.phone })}
                onClick={() => onRemove(p.id)}
              >
                <IconClose size={12} />
              </button>
            )}
          </div>
        );
      })}
      {onAdd &&
        (adding ? (
          <input
            autoFocus
            type="tel"
            className={styles.phoneInput}
            placeholder={m.person_phone_placeholder()}
            aria-label={m.person_phone_add()}
            value={text}
            onChange={(event) => setText(event.target.value)}
            onBlur={() => close(true)}
            onKeyDown={(event) => {
              if (event.key === "Enter") close(true);
              else if (event.key === "Escape") close(false);
            }}
          />
        ) : (
          <button type="button" className={styles.linkAction} onClick={open}>
            <IconPlus size={12} />
            {m.person_phone_add()}
          </button>
        ))}
    </div>
  );
}
