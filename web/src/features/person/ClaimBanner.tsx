import { m } from "../../messages";
import { Button, IconCheck, IconClose } from "../../ui";
import { usePersonClaim } from "./usePersonPage";
import styles from "./person.module.css";

interface Props {
  personId: string;
  /** The server's leave to claim the card; unknown until the person is read. */
  mayClaim: boolean | undefined;
  /** The user said the suggested card is not theirs. */
  dismissed: boolean;
  busy: boolean;
  onClaim: (claim: boolean) => void;
  onDismiss: () => void;
}

/** "Is this you?" for a card that shares the user's address, or the note that it is theirs. */
export function ClaimBanner({ personId, mayClaim, dismissed, busy, onClaim, onDismiss }: Props) {
  const { claim, isMe, canClaim } = usePersonClaim(personId, mayClaim);
  if (!canClaim || !(isMe || (claim === "suggested" && !dismissed))) return null;
  return (
    <section className={styles.claim} aria-live="polite">
      <div className={styles.claimText}>
        <strong>{isMe ? m.person_claim_done() : m.person_claim_question()}</strong>
        {!isMe && <span>{m.person_claim_hint()}</span>}
      </div>
      {isMe ? (
        <Button variant="secondary" size="sm" loading={busy} onClick={() => onClaim(false)}>
          {m.person_claim_remove()}
        </Button>
      ) : (
        <div className={styles.claimButtons}>
          <Button variant="ghost" size="sm" icon={<IconClose size={14} />} onClick={onDismiss}>
            {m.person_claim_not_me()}
          </Button>
          <Button size="sm" icon={<IconCheck size={14} />} loading={busy} onClick={() => onClaim(true)}>
            {m.person_claim_me()}
          </Button>
        </div>
      )}
    </section>
  );
}
