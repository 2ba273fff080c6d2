import type { CompanyMember, GroupBy, ListDetail, PersonMember } from "@pylo/contract";

// Members as cards, and cards in groups: the columns of the board and the sections of a grouped table.

export interface MemberCard {
  id: string;
  name: string;
  meta: string | null;
  company: string | null;
  tags: readonly string[];
  stageId: string | null;
}

export interface CardGroup {
  /** A stage id, a tag or company value, or "none". */
  key: string;
  label: string;
  /** The stage the group stands for; null for "none" and for tag and company groups. */
  stageId: string | null;
  cards: MemberCard[];
}

export const NO_GROUP = "none";

export function memberCards(list: ListDetail, assignments: readonly { subjectId: string; stageId: string }[]) {
  const stageOf = new Map(assignments.map((a) => [a.subjectId, a.stageId]));
  if (list.subjectType === "company") {
    return (list.members as CompanyMember[]).map((c): MemberCard => ({
      id: c.id,
      name: c.name,
      meta: c.hqCity ?? c.website,
      company: null,
      tags: [],
      stageId: stageOf.get(c.id) ?? null,
    }));
  }
  return (list.members as PersonMember[]).map((p): MemberCard => ({
    id: p.id,
    name: p.name,
    meta: p.company ?? p.role ?? p.secondary,
    company: p.company,
    tags: p.tags,
    stageId: stageOf.get(p.id) ?? null,
  }));
}

const collator = new Intl.Collator("de");

/** Groups by a value each card has zero, one or more of; the empty value comes last. */
function byValue(cards: readonly MemberCard[], valuesOf: (card: MemberCard) => readonly string[], empty: string) {
  const groups = new Map<string, MemberCard[]>();
  for (const card of cards) {
    const values = valuesOf(card);
    for (const value of values.length ? values : [""]) {
      const members = groups.get(value) ?? [];
      members.push(card);
      groups.set(value, members);
    }
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a === "" ? 1 : b === "" ? -1 : collator.compare(a, b)))
    .map(([value, members]): CardGroup => ({
      key: value || NO_GROUP,
      label: value || empty,
      stageId: null,
      cards: members,
    }));
}

export function groupMembers(
  cards: readonly MemberCard[],
  grouping: GroupBy,
  stages: readonly { id: string; name: string }[],
  empty: string,
): CardGroup[] {
  if (grouping === "stage") {
    const known = new Set(stages.map((s) => s.id));
    return [
      ...stages.map((s) => ({
        key: s.id,
        label: s.name,
        stageId: s.id,
        cards: cards.filter((c) => c.stageId === s.id),
      })),
      {
        key: NO_GROUP,
        label: empty,
        stageId: null,
        // A stage that was deleted meanwhile counts as none.
        cards: cards.filter((c) => c.stageId === null || !known.has(c.stageId)),
      },
    ];
  }
  if (grouping === "tag") return byValue(cards, (c) => c.tags, empty);
  if (grouping === "company") return byValue(cards, (c) => (c.company ? [c.company] : []), empty);
  return [{ key: NO_GROUP, label: empty, stageId: null, cards: [...cards] }];
}
