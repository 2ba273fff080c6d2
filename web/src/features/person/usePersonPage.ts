import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { apiQueryUtils } from "../../api";
import { claimState } from "./personModel";

export type PersonTab = "overview" | "timeline" | "interactions" | "notes" | "files" | "tasks" | "connections";

/**
 * The profile's main read and its page-local state, which starts afresh for another person. The
 * reads that only some cards show are made in those cards, so that their answers redraw only them.
 */
export function usePersonPage(personId: string) {
  const person = useQuery(apiQueryUtils.people.get.queryOptions({ input: { id: personId } }));

  const [shownId, setShownId] = useState(personId);
  const [tab, setTab] = useState<PersonTab>("overview");
  const [claimDismissed, setClaimDismissed] = useState(false);
  const [workedAtCompany, setWorkedAtCompany] = useState<string | null>(null);
  if (shownId !== personId) {
    setShownId(personId);
    setTab("overview");
    setClaimDismissed(false);
    setWorkedAtCompany(null);
  }

  return {
    person,
    claimDismissed,
    dismissClaim: () => setClaimDismissed(true),
    tab,
    setTab,
    workedAtCompany,
    setWorkedAtCompany,
  };
}

/** The lists the person is in, for the header's chips and the lists card. */
export const usePersonLists = (personId: string) =>
  useQuery(apiQueryUtils.lists.forSubject.queryOptions({ input: { subjectId: personId, subjectType: "person" } }));

/**
 * Whether the card is the user's own or suggested as such, and whether the user may claim it:
 * taking back one's own card is always possible, claiming one needs the server's leave
 * (`mayClaim`, unknown until the person is read).
 */
export function usePersonClaim(personId: string, mayClaim: boolean | undefined) {
  const identity = useQuery(apiQueryUtils.me.identity.queryOptions({ input: {} }));
  const suggestions = useQuery(apiQueryUtils.me.claimSuggestions.queryOptions({ input: {} }));
  const claim = claimState(personId, identity.data?.me.personId, suggestions.data);
  const isMe = claim === "mine";
  return { claim, isMe, canClaim: mayClaim !== undefined && (isMe || mayClaim) };
}
