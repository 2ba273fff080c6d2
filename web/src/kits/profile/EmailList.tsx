import { skipToken } from "@tanstack/react-query";
import { useEffect, useId, useRef, useState } from "react";
import { PersonEmailInput } from "@pylo/contract";
import { m } from "../../messages";
import { IconBuilding, IconClose, IconMail, IconPlus, IconStar, IconUser } from "../../ui";
import { useSuggestQuery, type SuggestQuery } from "../useSuggestQuery";
import { orderedEmails, type EmailAddress } from "./profileRules";
import styles from "./profile.module.css";

export interface EmailSuggestion {
  email: string;
  kind: string;
  ownerId: string;
  ownerLabel: string;
}

interface Props {
  emails: readonly EmailAddress[];
  onAdd?: (email: string) => void;
  onRemove?: (id: string) => void;
  onSetPrimary?: (id: string) => void;
  /** The look-up of addresses like the typed text; without it the box suggests nothing. */
  suggestEmails?: (typed: string) => SuggestQuery<readonly EmailSuggestion[]>;
}

const SUGGEST_DELAY_MS = 180;
// Without a look-up the box asks nothing.
const NO_SUGGESTIONS: SuggestQuery<readonly EmailSuggestion[]> = {
  queryKey: ["emailSuggestions", "none"],
  queryFn: skipToken,
};

/** The rule the server applies to an added address. */
const isAddableEmail = (email: string) => PersonEmailInput.shape.email.safeParse(email).success;
const BLUR_COMMIT_MS = 120;

/** E-mail addresses with a primary marker, removal, and an add box with suggestions. */
export function EmailList({ emails, onAdd, onRemove, onSetPrimary, suggestEmails }: Props) {
  const [adding, setAdding] = useState(false);
  const [text, setText] = useState("");
  const [showList, setShowList] = useState(false);
  const [invalid, setInvalid] = useState<string | null>(null);
  const errorId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  // A commit by choice or Enter closes the box before the delayed commit of leaving it runs.
  const openRef = useRef(false);
  const { results, loading } = useSuggestQuery(text, {
    enabled: adding,
    delayMs: SUGGEST_DELAY_MS,
    minLength: 2,
    query: (typed) => suggestEmails?.(typed) ?? NO_SUGGESTIONS,
  });

  useEffect(() => {
    if (!adding) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!boxRef.current?.contains(event.target as Node)) setShowList(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [adding]);

  const start = () => {
    openRef.current = true;
    setAdding(true);
  };
  const cancel = () => {
    openRef.current = false;
    setAdding(false);
    setText("");
    setInvalid(null);
  };
  // An address the server would refuse stays in the box with the reason, instead of being lost.
  const finish = (value: string) => {
    if (!openRef.current) return;
    const email = value.trim();
    if (email && !isAddableEmail(email)) {
      setText(value);
      setShowList(false);
      setInvalid(m.person_email_invalid({ email }));
      return;
    }
    openRef.current = false;
    setAdding(false);
    setText("");
    setShowList(false);
    if (email) onAdd?.(email);
  };

  return (
    <div className={styles.emailList}>
      {emails.length === 0 && !onAdd && <p className={styles.muted}>{m.email_empty()}</p>}
      {orderedEmails(emails).map((e) => (
        <div key={e.id} className={styles.emailRow}>
          <span className={styles.emailTile}>
            <IconMail size={14} />
          </span>
          <a className={styles.emailLink} href={`mailto:${e.email}`}>
            {e.email}
          </a>
          {e.isPrimary && <span className={styles.primaryBadge}>{m.email_primary()}</span>}
          <span className={styles.rowButtons}>
            {!e.isPrimary && onSetPrimary && (
              <button
                type="button"
                className={styles.smallIcon}
                title={m.email_make_primary()}
                aria-label={m.email_make_primary()}
                onClick={() => onSetPrimary(e.id)}
              >
                <IconStar size={12} />
              </button>
            )}
            {onRemove && (
              <button
                type="button"
                className={styles.smallIcon}
                aria-label={m.email_remove({ label: e.email })}
                onClick={() => onRemove(e.id)}
              >
                <IconClose size={12} />
              </button>
            )}
          </span>
        </div>
      ))}
      {onAdd &&
        (adding ? (
          <div ref={boxRef} className={styles.emailAddBox}>
            <input
              autoFocus
              type="email"
              className={styles.tagInput}
              placeholder={m.email_placeholder()}
              aria-label={m.email_add()}
              value={text}
              aria-invalid={invalid ? true : undefined}
              aria-describedby={invalid ? errorId : undefined}
              onChange={(event) => {
                setText(event.target.value);
                setShowList(true);
                setInvalid(null);
              }}
              onFocus={() => setShowList(true)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  finish(text);
                } else if (event.key === "Escape") cancel();
              }}
              onBlur={() =>
                setTimeout(() => {
                  if (!boxRef.current?.contains(document.activeElement)) finish(text);
                }, BLUR_COMMIT_MS)
              }
            />
            {invalid && (
              <p id={errorId} role="alert" className={styles.fieldError}>
                {invalid}
              </p>
            )}
            {showList && (results.length > 0 || loading) && (
              <ul className={styles.tagMenu} role="listbox" aria-label={m.email_add()}>
                {results.map((s) => (
                  <li
                    key={`${s.kind}:${s.ownerId}:${s.email}`}
                    role="option"
                    aria-selected={false}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => finish(s.email)}
                  >
                    {s.kind === "company" ? <IconBuilding size={12} /> : <IconUser size={12} />}
                    {s.email}
                    <span className={styles.muted}>
                      {s.kind === "company"
                        ? m.email_suggest_company({ name: s.ownerLabel })
                        : m.email_suggest_contact({ name: s.ownerLabel })}
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </div>
        ) : (
          <button type="button" className={styles.tagAdd} onClick={start}>
            <IconPlus size={12} />
            {m.email_add()}
          </button>
        ))}
    </div>
  );
}
