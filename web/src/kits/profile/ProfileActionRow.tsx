import { toast } from "../feedback/toast";
import { m } from "../../messages";
import { Button, Dropdown, IconCalendar, IconChevronDown, IconDocument, type DropdownOption } from "../../ui";
import styles from "./profile.module.css";

interface Props {
  backLabel: string;
  onBack: () => void;
  /** The "more" menu's entries; coming-soon entries are inert. */
  menu: readonly DropdownOption[];
  onMenu: (value: string) => void;
}

/** A profile's top row: the back link, the note and task actions still to come, and the "more" menu. */
export function ProfileActionRow({ backLabel, onBack, menu, onMenu }: Props) {
  const soon = (key: string) => toast(m.profile_action_soon({ key }));
  return (
    <div className={styles.actionRow}>
      <button type="button" className={styles.back} onClick={onBack}>
        {backLabel}
      </button>
      <span className={styles.spacer} />
      <Button variant="secondary" size="sm" icon={<IconDocument size={14} />} onClick={() => soon("note")}>
        {m.profile_note()}
      </Button>
      <Button variant="secondary" size="sm" icon={<IconCalendar size={14} />} onClick={() => soon("task")}>
        {m.profile_task()}
      </Button>
      <Dropdown
        align="end"
        options={menu}
        onChange={onMenu}
        trigger={
          <Button size="sm">
            {m.profile_more()}
            <IconChevronDown size={14} />
          </Button>
        }
      />
    </div>
  );
}
