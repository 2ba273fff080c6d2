import { useEffect, useRef, useState } from "react";
import { m } from "../../messages";
import { IconClose, IconPlus } from "../../ui";
import { useProfileEditable } from "./profileEditable";
import { offersCreate, tagCandidates, tagColors } from "./profileRules";
import styles from "./profile.module.css";

export interface TagChip {
  id: string;
  name: string;
  color?: string | null;
}

interface Props {
  tags: readonly TagChip[];
  suggestions?: readonly { name: string; color?: string | null }[];
  onAdd: (name: string) => void;
  onRemove: (id: string) => void;
  busy?: boolean;
}

/** Tag chips with an add-or-create picker. */
export function TagEditor({ tags, suggestions = [], onAdd, onRemove, busy = false }: Props) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const boxRef = useRef<HTMLDivElement>(null);
  const editable = useProfileEditable();
  const close = () => {
    setOpen(false);
    setText("");
  };
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!boxRef.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  const candidates = tagCandidates(suggestions, tags, text);
  const create = offersCreate(candidates, text);
  const commit = (name: string) => {
    const trimmed = name.trim();
    if (trimmed) onAdd(trimmed);
    close();
  };

  return (
    <div className={styles.tags}>
      {tags.map((tag) => {
        const colours = tagColors(tag.color);
        return (
          <span key={tag.id} className={styles.tagChip} style={colours}>
            {tag.name}
            {editable && (
              <button
                type="button"
                className={styles.tagRemove}
                aria-label={m.tag_remove_named({ name: tag.name })}
                title={m.tag_remove()}
                disabled={busy}
                onClick={() => onRemove(tag.id)}
              >
                <IconClose size={10} />
              </button>
            )}
          </span>
        );
      })}
      {!editable ? null : open ? (
        <div ref={boxRef} className={styles.tagBox}>
          <input
            autoFocus
            className={styles.tagInput}
            aria-label={m.tag_new()}
            placeholder={m.tag_placeholder()}
            value={text}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                commit(text);
              } else if (event.key === "Escape") close();
            }}
          />
          {(candidates.length > 0 || text.trim() !== "") && (
            <ul className={styles.tagMenu} role="listbox" aria-label={m.tag_new()}>
              {candidates.map((c) => (
                <li key={c.name} role="option" aria-selected={false} onClick={() => commit(c.name)}>
                  <span className={styles.swatch} />
                  {c.name}
                </li>
              ))}
              {create && (
                <li role="option" aria-selected={false} onClick={() => commit(text)}>
                  <IconPlus size={12} />
                  {m.tag_create_row({ name: text.trim() })}
                </li>
              )}
            </ul>
          )}
        </div>
      ) : (
        <button type="button" className={styles.tagAdd} disabled={busy} onClick={() => setOpen(true)}>
          <IconPlus size={12} />
          {m.profile_tag()}
        </button>
      )}
    </div>
  );
}
