import { toast } from "../../app/toast";
import { m } from "../../messages";
import { Button, Dropdown, IconCalendar, IconChevronDown, IconDocument } from "../../ui";
import styles from "./person.module.css";

interface Props {
  isMe: boolean;
  onBack: () => void;
  onClaim: (claim: boolean) => void;
  onChatImport: () => void;
}

/** Back link, the note and task actions, and the "more" menu. */
export function PersonActionRow({ isMe, onBack, onClaim, onChatImport }: Props) {
  const soon = (key: string) => toast(m.profile_action_soon({ key }));
  return (
    <div className={styles.actions}>
      <button type="button" className={styles.back} onClick={onBack}>
        {m.person_back()}
      </button>
      <span className={styles.gap} />
      <Button variant="secondary" size="sm" icon={<IconDocument size={14} />} onClick={() => soon("note")}>
        {m.profile_note()}
      </Button>
      <Button variant="secondary" size="sm" icon={<IconCalendar size={14} />} onClick={() => soon("task")}>
        {m.profile_task()}
      </Button>
      <Dropdown
        align="end"
        options={[
          isMe ? { value: "unclaim", label: m.person_claim_remove() } : { value: "claim", label: m.person_claim_me() },
          { value: "whatsapp-import", label: m.person_chat_import() },
          { value: "log", label: m.profile_log_interaction(), soon: true },
          { value: "merge", label: m.bulk_merge(), soon: true },
          { value: "export", label: m.profile_export(), soon: true },
        ]}
        onChange={(value) => {
          if (value === "claim" || value === "unclaim") onClaim(value === "claim");
          else if (value === "whatsapp-import") onChatImport();
        }}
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
