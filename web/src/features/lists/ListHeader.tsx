import type { ReactNode } from "react";
import type { SubjectType } from "@pylo/contract";
import { m } from "../../messages";
import {
  Button,
  Dropdown,
  IconBuilding,
  IconClock,
  IconList,
  IconPin,
  IconPlus,
  IconUsers,
  type DropdownOption,
} from "../../ui";
import { KindBadge } from "./ListCards";
import { countLabel } from "./listsModel";
import styles from "./workspace.module.css";

export { countLabel };

interface Props {
  name: string;
  description: string | null;
  kind: "static" | "dynamic";
  subjectType: SubjectType;
  size: number;
  teamVisible: boolean;
  /** Someone besides the owner sees the list (team-visible or shared into a team), whatever the toggle shows. */
  shared: boolean;
  updatedLabel: string;
  isMine?: boolean;
  isPinned?: boolean;
  /** The menu offers "Löschen" only for a list the user may delete. */
  canDelete?: boolean;
  busy?: boolean;
  onEdit?: () => void;
  onShareToggle?: (teamVisible: boolean) => void;
  onPinToggle?: () => void;
  onAdd?: () => void;
  onAction?: (value: string) => void;
  extraOptions?: readonly DropdownOption[];
}

/** The list's title block with its kind, size, share state and the list-level actions. */
export function ListHeader(props: Props) {
  const { isMine = true, isPinned = false, canDelete = true } = props;
  const options: DropdownOption[] = [
    ...(props.onEdit ? [{ value: "edit", label: m.lists_edit() }] : []),
    { value: "duplicate", label: m.lists_duplicate() },
    ...(props.extraOptions ?? []),
    ...(canDelete ? [{ value: "delete", label: m.lists_delete() }] : []),
  ];
  const actions: ReactNode[] = [
    <Dropdown
      key="menu"
      align="end"
      options={options}
      onChange={(value) => (value === "edit" ? props.onEdit?.() : props.onAction?.(value))}
      trigger={
        <Button variant="secondary" aria-label={m.lists_actions()}>
          ⋯
        </Button>
      }
    />,
  ];
  if (props.onPinToggle) {
    actions.push(
      <Button key="pin" variant="secondary" icon={<IconPin size={16} />} onClick={props.onPinToggle}>
        {isPinned ? m.lists_unpin() : m.lists_pin()}
      </Button>,
    );
  }
  if (props.onShareToggle) {
    const toggle = props.onShareToggle;
    actions.push(
      <Button
        key="share"
        variant="secondary"
        loading={props.busy}
        disabled={!isMine}
        onClick={() => toggle(!props.teamVisible)}
      >
        {props.teamVisible ? m.lists_make_private() : m.lists_share_team()}
      </Button>,
    );
  }
  if (props.onAdd) {
    actions.push(
      <Button key="add" icon={<IconPlus size={16} />} onClick={props.onAdd}>
        {m.lists_add()}
      </Button>,
    );
  }
  const company = props.subjectType === "company";
  return (
    <header className={styles.header}>
      <span className={styles.headerTile}>{company ? <IconList size={18} /> : <IconUsers size={18} />}</span>
      <div className={styles.headerText}>
        <div className={styles.titleRow}>
          <h1 className={styles.title}>{props.name}</h1>
          <KindBadge kind={props.kind} />
        </div>
        {props.description && <p className={styles.description}>{props.description}</p>}
        <p className={styles.meta}>
          <span className={styles.metaItem}>
            {company ? <IconBuilding size={14} /> : <IconUsers size={14} />}
            {countLabel(props.subjectType, props.size)}
          </span>
          <span>·</span>
          <span>{props.shared ? m.lists_meta_shared() : m.lists_meta_private()}</span>
          <span>·</span>
          <span className={styles.metaItem}>
            <IconClock size={14} />
            {props.updatedLabel}
          </span>
        </p>
        {props.teamVisible && <p className={styles.hint}>{m.lists_share_hint()}</p>}
      </div>
      <div className={styles.headerActions}>{actions}</div>
    </header>
  );
}
