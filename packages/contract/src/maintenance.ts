import { z } from "zod";
import { Refused } from "./network";

// People duplicates the user decides on, and the trash of deleted contacts.

const Count = z.number().int().min(0);

export const DuplicatePerson = z.object({
  id: z.uuid(),
  displayName: z.string(),
  primaryEmail: z.string().nullable(),
  emails: z.array(z.string()),
  phones: z.array(z.string()),
  meetingsAll: Count,
  meetings90: Count,
  observations: Count,
  lastInteractionAt: z.date().nullable(),
});
export type DuplicatePerson = z.infer<typeof DuplicatePerson>;

export const MergeCandidate = z.object({
  id: z.uuid(),
  score: z.number().min(0).max(1),
  reason: z.string(),
  a: DuplicatePerson,
  b: DuplicatePerson,
  /** Which of the two the user may keep, merging the other away (only their own card is given up). */
  can: z.object({ keepA: z.boolean(), keepB: z.boolean() }),
});
export type MergeCandidateEntry = z.infer<typeof MergeCandidate>;

export const MergeDecideInput = z.discriminatedUnion("decision", [
  z.object({ decision: z.literal("merge"), candidateId: z.uuid(), keepPersonId: z.uuid() }),
  z.object({ decision: z.literal("reject"), candidateId: z.uuid() }),
]);
export type MergeDecideInput = z.infer<typeof MergeDecideInput>;

export const TrashEntry = z.object({
  /** The suppression that keeps the contact from coming back. */
  id: z.uuid(),
  displayName: z.string().nullable(),
  sourceId: z.string(),
  email: z.string().nullable(),
  decidedAt: z.date(),
});
export type TrashEntry = z.infer<typeof TrashEntry>;

export const PeopleRestoreInput = z.object({ suppressionIds: z.array(z.uuid()).min(1).max(1000) });
/** Entries that are not in the user's trash are answered as refused. */
export const PeopleRestoreResult = z.object({ restored: Count, refused: Refused });
