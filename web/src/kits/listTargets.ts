import type { AddMembersResult, ListSummary, SubjectType } from "@pylo/contract";
import { formatCount, m } from "../messages";

/** The lists a selection can be copied into: static lists of the subject the user may add to. */
export const copyTargets = (lists: readonly ListSummary[], subject: SubjectType, exceptId?: string) =>
  lists.filter((l) => l.id !== exceptId && l.kind === "static" && l.subjectType === subject && l.can.addMembers);

/** Why some of the records were not added, one sentence per reason; undefined when all were. */
export function notAddedNote(notAdded: AddMembersResult["notAdded"]): string | undefined {
  const count = (reason: string) => notAdded.filter((n) => n.reason === reason).length;
  const space = count("not_in_list_space");
  const missing = count("not_found");
  const parts = [
    space > 0 ? m.lists_not_added_space({ n: space, count: formatCount(space) }) : "",
    missing > 0 ? m.lists_not_added_missing({ n: missing, count: formatCount(missing) }) : "",
  ].filter(Boolean);
  return parts.length > 0 ? parts.join(" ") : undefined;
}
