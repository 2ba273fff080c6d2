import { m } from "../../messages";
import { ProfileActionRow } from "../../kits/profile";
import { usePersonClaim } from "./usePersonPage";

interface Props {
  personId: string;
  /** The server's leave to claim the card; unknown until the person is read. */
  mayClaim: boolean | undefined;
  onBack: () => void;
  onClaim: (claim: boolean) => void;
  /** Absent while the person is read-only. */
  onChatImport?: () => void;
}

/** The profile's top row with the person's "more" menu. */
export function PersonActionRow({ personId, mayClaim, onBack, onClaim, onChatImport }: Props) {
  const { isMe, canClaim } = usePersonClaim(personId, mayClaim);
  return (
    <ProfileActionRow
      backLabel={m.person_back()}
      onBack={onBack}
      menu={[
        ...(canClaim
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
        if (value === "claim" || value === "unclaim") onClaim(value === "claim");
        else if (value === "whatsapp-import") onChatImport?.();
      }}
    />
  );
}
