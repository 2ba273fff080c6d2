import type { PersonProfile } from "@pylo/contract";
import { m } from "../../../messages";
import { viaNames } from "./activityModel";
import styles from "./activity.module.css";

/** Shown instead of communication when the user sees the person only through a shared list. */
export function RestrictedNotice({ sources }: { sources: PersonProfile["sources"] }) {
  const names = viaNames(sources);
  return (
    <div role="status" className={styles.restricted}>
      <strong>{m.person_restricted_title()}</strong>
      <p>{names ? m.person_restricted_via({ name: names }) : m.person_restricted_plain()}</p>
    </div>
  );
}
