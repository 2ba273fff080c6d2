import { useState, type ReactNode } from "react";
import { m } from "../../messages";
import { Avatar, Badge, IconClock, IconList, IconMail, IconMapPin, IconUsers, PlainAvatar, ScoreRing } from "../../ui";
import { scoreBand } from "./profileRules";
import { TagEditor, type TagChip } from "./TagEditor";
import styles from "./profile.module.css";

export interface PersonHeaderProps {
  displayName: string;
  imageUrl?: string | null;
  subtitle?: string | null;
  primaryEmail?: string | null;
  phone?: string | null;
  meetingsAll: number;
  meetings90: number;
  score: number | null;
  tags: readonly TagChip[];
  tagSuggestions?: readonly { name: string; color?: string | null }[];
  onAddTag: (name: string) => void;
  onRemoveTag: (id: string) => void;
  tagsBusy?: boolean;
  owners?: readonly { userId: string; name: string | null }[];
  location?: string | null;
  listChips?: readonly { id: string; name: string }[];
  onOpenList?: (id: string) => void;
  onRename?: (name: string) => void;
  renameBusy?: boolean;
}

const SHOWN = 4;

function NameRow({ name, onRename, busy }: { name: string; onRename?: (name: string) => void; busy?: boolean }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(name);
  if (!onRename) return <h1 className={styles.personName}>{name}</h1>;
  if (!editing) {
    return (
      <h1 className={styles.personName}>
        <button
          type="button"
          className={styles.renameButton}
          title={m.person_rename()}
          disabled={busy}
          onClick={() => {
            setText(name);
            setEditing(true);
          }}
        >
          {name}
        </button>
      </h1>
    );
  }
  const end = (save: boolean) => {
    setEditing(false);
    const next = text.trim();
    if (save && next && next !== name) onRename(next);
  };
  return (
    <input
      autoFocus
      className={styles.renameInput}
      aria-label={m.person_rename()}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => end(true)}
      onKeyDown={(event) => {
        if (event.key === "Enter") end(true);
        else if (event.key === "Escape") end(false);
      }}
    />
  );
}

/** The person profile's header card: name, contact line, lists, tags, owners and score. */
export function PersonHeader(props: PersonHeaderProps) {
  const band = scoreBand(props.score);
  const lists = props.listChips ?? [];
  const owners = props.owners ?? [];
  return (
    <section className={styles.personHeader}>
      <Avatar name={props.displayName} src={props.imageUrl} size={64} lightbox />
      <div className={styles.personBody}>
        <div className={styles.nameLine}>
          <NameRow name={props.displayName} onRename={props.onRename} busy={props.renameBusy} />
          <Badge tone={band.tone}>{band.label}</Badge>
        </div>
        {props.subtitle && <p className={styles.muted}>{props.subtitle}</p>}
        <div className={styles.contactLine}>
          {props.location && (
            <span>
              <IconMapPin size={14} />
              {props.location}
            </span>
          )}
          {props.primaryEmail && (
            <span>
              <IconMail size={14} />
              {props.primaryEmail}
            </span>
          )}
          {props.phone && (
            <span>
              <IconClock size={14} />
              {props.phone}
            </span>
          )}
          <span>
            <IconUsers size={14} />
            {m.person_interactions_line({
              n: props.meetingsAll,
              all: String(props.meetingsAll),
              recent: String(props.meetings90),
            })}
          </span>
        </div>
        <div className={styles.chipLine}>
          {lists.slice(0, SHOWN).map((l) => (
            <button key={l.id} type="button" className={styles.listChip} onClick={() => props.onOpenList?.(l.id)}>
              <IconList size={12} />
              {l.name}
            </button>
          ))}
          {lists.length > SHOWN && <span className={styles.muted}>+{lists.length - SHOWN}</span>}
          <TagEditor
            tags={props.tags}
            suggestions={props.tagSuggestions}
            onAdd={props.onAddTag}
            onRemove={props.onRemoveTag}
            busy={props.tagsBusy}
          />
        </div>
        {owners.length > 0 && (
          <div className={styles.owners} title={owners.map((o) => o.name ?? "—").join(", ")}>
            {owners.slice(0, SHOWN).map((o, i) => (
              <span key={o.userId} className={styles.owner} style={{ zIndex: SHOWN - i }}>
                <PlainAvatar name={o.name ?? "?"} size={24} />
              </span>
            ))}
            {owners.length > SHOWN && <span className={styles.muted}>+{owners.length - SHOWN}</span>}
          </div>
        )}
      </div>
      <ScoreBox score={props.score} />
    </section>
  );
}

/** "Relationship strength" with the ring and the score out of 100. */
export function ScoreBox({ score, children }: { score: number | null; children?: ReactNode }) {
  return (
    <div className={styles.scoreBox}>
      <span className={styles.muted}>{m.profile_relationship_strength()}</span>
      <ScoreRing score={score} size={72} showLabel={false} />
      <span className={styles.scoreValue}>{m.profile_score_of({ score: score === null ? "–" : String(score) })}</span>
      {children}
    </div>
  );
}
