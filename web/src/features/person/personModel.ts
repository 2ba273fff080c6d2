import type { PersonProfile, PersonSource } from "@pylo/contract";
import { m } from "../../messages";

// The profile's derived values: who holds the card, the contact card's title, the claim.

export const sourceName = (s: PersonSource) => s.name || s.email || s.userId;

const KIND_LABELS: Record<string, () => string> = {
  created: m.person_source_created,
  account: m.person_source_account,
  shared: m.person_source_shared,
};
export const sourceKindLabel = (kind: string) => (KIND_LABELS[kind] ?? m.person_source_list)();

const distinct = (values: string[]) => [...new Set(values)];

/** "Belongs to" and "Source" of the relationship card, each in order of first appearance. */
export function relationshipRows(sources: readonly PersonSource[]) {
  return {
    owners: distinct(sources.map(sourceName)).join(", "),
    kinds: distinct(sources.map((s) => sourceKindLabel(s.kind))).join(", "),
  };
}

/** The header's owners: everyone behind a source but the lists, each once. */
export function headerOwners(sources: readonly PersonSource[]) {
  const owners = new Map<string, { userId: string; name: string | null }>();
  for (const s of sources) {
    if (s.kind !== "list" && !owners.has(s.userId)) owners.set(s.userId, { userId: s.userId, name: s.name || s.email });
  }
  return [...owners.values()];
}

export const currentCompany = (person: PersonProfile) => person.facts?.companies.find((s) => s.current)?.name ?? null;

export const hasFacts = (person: PersonProfile) =>
  !!(person.facts?.role || currentCompany(person) || person.facts?.location);

/**
 * Seen only through a shared list, the person comes without contact details and the owner's
 * notes: the profile then leaves out the cards that hold them and shows only what is known.
 */
export function overviewSections(person: PersonProfile) {
  const whole = person.accessLevel === "full";
  return { birthday: whole, contact: whole || hasFacts(person), met: whole };
}

export function contactTitle(person: PersonProfile): string {
  if (hasFacts(person)) return m.person_card_about();
  if (person.phones.length > 0) return m.person_card_contact();
  return m.person_card_emails();
}

export type ClaimState = "mine" | "suggested" | "none";

export function claimState(
  personId: string,
  mePersonId: string | null | undefined,
  suggestions: readonly { personId: string }[] | undefined,
): ClaimState {
  if (mePersonId === personId) return "mine";
  return suggestions?.some((s) => s.personId === personId) ? "suggested" : "none";
}
