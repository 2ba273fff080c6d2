import { m } from "../../messages";
import { ProfileActionRow } from "../../kits/profile";

interface Props {
  isMe: boolean;
  onBack: () => void;
  /** Absent while the person may not be claimed. */
  onClaim?: (claim: boolean) => void;
  /** Absent while the person is read-only. */
  onChatImport?: () => void;
}

/** The profile's top row with the person's "more" menu. */
export function PersonActionRow({ isMe, onBack, onClaim, onChatImport }: Props) {
  return (
    <ProfileActionRow
      backLabel={m.person_back()}
      onBack={onBack}
      menu={[
        ...(onClaim
          ? [
              isMe
                ? { value: "unclaim", label: m.person_claim_remove() }
                : { value: "claim", label: m.person_claim_me() },
            ]
          : []),
        ...(onChatImport ? [{ value: "whatsapp-import", label: m.person_chat_import() }] : []),
        { value: "log", label: m.profile_log_interaction(), soon: true },
        { value: "merge", label: m.bulk_merge(), soon: true },
        { value: "export", label: m.profile_export(), soon: true },
      ]}
      onMenu={(value) => {
        if (value === "claim" || value === "unclaim") onClaim?.(value === "claim");
        else if (value === "whatsapp-import") onChatImport?.();
      }}
    />
  );
}
