import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { apiQueryUtils } from "../../api";
import { claimState } from "./personModel";

export type PersonTab = "overview" | "timeline" | "interactions" | "notes" | "files" | "tasks" | "connections";

/** The reads of the profile and its page-local state, which starts afresh for another person. */
export function usePersonPage(personId: string) {
  const person = useQuery(apiQueryUtils.people.get.queryOptions({ input: { id: personId } }));
  const tags = useQuery(apiQueryUtils.tags.list.queryOptions({ input: {} }));
  const lists = useQuery(
    apiQueryUtils.lists.forSubject.queryOptions({ input: { subjectId: personId, subjectType: "person" } }),
  );
  const identity = useQuery(apiQueryUtils.me.identity.queryOptions({ input: {} }));
  const suggestions = useQuery(apiQueryUtils.me.claimSuggestions.queryOptions({ input: {} }));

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

  const claim = claimState(personId, identity.data?.me.personId, suggestions.data);
  return {
    person,
    tagSuggestions: tags.data ?? [],
    lists,
    claim,
    showClaimBanner: claim === "mine" || (claim === "suggested" && !claimDismissed),
    dismissClaim: () => setClaimDismissed(true),
    tab,
    setTab,
    workedAtCompany,
    setWorkedAtCompany,
  };
}
