import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type ReactNode } from "react";
import { m } from "../../messages";
import { Avatar, type DropdownOption } from "../../ui";
import { RowMenu } from "../../kits/tables/RowMenu";
import type { CardGroup, MemberCard } from "./boardModel";
import styles from "./board.module.css";

interface Props {
  groups: readonly CardGroup[];
  /** Cards can be dragged between columns, or moved through their menu. */
  movable: boolean;
  onMove: (cardId: string, groupKey: string) => void;
  onOpen: (cardId: string) => void;
  columnHead?: (group: CardGroup) => ReactNode;
  columnFooter?: (group: CardGroup) => ReactNode;
}

/** Columns of cards side by side; a dragged card's id travels as plain text. */
export function KanbanBoard({ groups, movable, onMove, onOpen, columnHead, columnFooter }: Props) {
  const [over, setOver] = useState<string | null>(null);
  // Cards get stable handlers and targets, so a highlight or a move draws the columns again, not every card.
  const handlers = useRef({ onMove, onOpen });
  useLayoutEffect(() => {
    handlers.current = { onMove, onOpen };
  });
  const move = useCallback((cardId: string, key: string) => handlers.current.onMove(cardId, key), []);
  const open = useCallback((cardId: string) => handlers.current.onOpen(cardId), []);
  // The move menu's entries change with the columns, not with every card that moves between them.
  const columnsKey = groups.map((g) => `${g.key}\u0000${g.label}`).join("\u0001");
  const targets = useMemo(
    () =>
      movable
        ? columnsKey.split("\u0001").map((entry) => {
            const [value, label] = entry.split("\u0000");
            return { value: value!, label: label! };
          })
        : null,
    [movable, columnsKey],
  );

  return (
    <div className={styles.board}>
      {groups.map((group) => (
        <Column
          key={group.key}
          group={group}
          highlighted={over === group.key}
          targets={targets}
          onOver={setOver}
          onMove={move}
          onOpen={open}
          head={columnHead?.(group)}
          footer={columnFooter?.(group)}
        />
      ))}
    </div>
  );
}

interface ColumnProps {
  group: CardGroup;
  highlighted: boolean;
  targets: readonly DropdownOption[] | null;
  onOver: (key: string | null) => void;
  onMove: (cardId: string, key: string) => void;
  onOpen: (cardId: string) => void;
  head: ReactNode;
  footer: ReactNode;
}

const Column = memo(function Column({
  group,
  highlighted,
  targets,
  onOver,
  onMove,
  onOpen,
  head,
  footer,
}: ColumnProps) {
  const drop = targets
    ? {
        onDragOver: (event: DragEvent) => {
          event.preventDefault();
          event.dataTransfer.dropEffect = "move";
          onOver(group.key);
        },
        onDragLeave: (event: DragEvent) => {
          if (!event.currentTarget.contains(event.relatedTarget as Node | null)) onOver(null);
        },
        onDrop: (event: DragEvent) => {
          event.preventDefault();
          onOver(null);
          const cardId = event.dataTransfer.getData("text/plain");
          if (cardId) onMove(cardId, group.key);
        },
      }
    : {};
  return (
    <section
      className={styles.column}
      data-over={highlighted || undefined}
      aria-label={group.label}
      data-group={group.key}
      {...drop}
    >
      <header className={styles.columnHead}>
        <span className={styles.columnLabel}>{group.label}</span>
        <span className={styles.columnCount} aria-label={m.board_count({ count: String(group.cards.length) })}>
          {group.cards.length}
        </span>
        {head}
      </header>
      <div className={styles.cards}>
        {group.cards.length === 0 && <p className={styles.dropHint}>{m.board_drop_here()}</p>}
        {group.cards.map((card) => (
          <Card key={card.id} card={card} groupKey={group.key} targets={targets} onMove={onMove} onOpen={onOpen} />
        ))}
      </div>
      {footer}
    </section>
  );
});

interface CardProps {
  card: MemberCard;
  groupKey: string;
  targets: readonly DropdownOption[] | null;
  onMove: (cardId: string, key: string) => void;
  onOpen: (cardId: string) => void;
}

const Card = memo(function Card({ card, groupKey, targets, onMove, onOpen }: CardProps) {
  return (
    <div
      className={styles.card}
      draggable={targets !== null}
      data-card={card.id}
      onDragStart={(event) => {
        event.dataTransfer.setData("text/plain", card.id);
        event.dataTransfer.effectAllowed = "move";
      }}
    >
      <button type="button" className={styles.cardOpen} onClick={() => onOpen(card.id)}>
        <Avatar name={card.name} size={24} />
        <span className={styles.cardText}>
          <span className={styles.cardName}>{card.name}</span>
          {card.meta && <span className={styles.cardMeta}>{card.meta}</span>}
        </span>
      </button>
      {targets && (
        <RowMenu
          label={m.board_move_menu({ name: card.name })}
          className={styles.cardMenu}
          options={() => targets.filter((t) => t.value !== groupKey)}
          onChange={(key) => onMove(card.id, key)}
        >
          ⋯
        </RowMenu>
      )}
    </div>
  );
});
