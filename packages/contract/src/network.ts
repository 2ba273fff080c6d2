import { z } from "zod";
import { PersonCan } from "./person";

// Inputs and answers of the people, tag, list-membership, merge and place procedures that the
// network screen and the filter builder call.

/** A selection of records; it may span pages, so it is not bound to the page size. */
const RecordIds = z.array(z.uuid()).min(1).max(1000);

const TagName = z.string().trim().min(1).max(60);

export const PeopleListEntry = z.object({
  id: z.uuid(),
  displayName: z.string(),
  imageUrl: z.string().nullable(),
  primaryEmail: z.string().nullable(),
  score: z.number().int().min(0).max(100).nullable(),
  lastInteractionAt: z.date().nullable(),
  meetingsAll: z.number().int().min(0),
  meetings90: z.number().int().min(0),
  tags: z.array(z.object({ name: z.string(), color: z.string().nullable() })),
  role: z.string().nullable(),
  company: z.string().nullable(),
  location: z.string().nullable(),
  accessLevel: z.enum(["full", "restricted"]),
  canDelete: z.boolean(),
  can: PersonCan,
  sources: z.array(
    z.object({
      userId: z.string(),
      name: z.string().nullable(),
      email: z.string().nullable(),
      image: z.string().nullable(),
    }),
  ),
  /** Only in the team scope: "both" for the user's own card that the team also holds. */
  origin: z.enum(["team", "both"]).optional(),
});
export type PeopleListEntry = z.infer<typeof PeopleListEntry>;

export const PersonIdsInput = z.object({ personIds: RecordIds });

export const PeopleLinkInput = z.object({
  personIds: z.array(z.uuid()).min(2).max(20),
  teamAccountId: z.uuid(),
});

export const PeopleShareInput = z.object({ personIds: RecordIds, targetAccountId: z.uuid() });
/**
 * Why one record of a selection was left as it was: it is not the user's own ("not_owner"), the
 * user cannot see it or it is gone ("not_found"), or the team does not see it ("not_in_team").
 */
export const RefusalReason = z.enum(["not_owner", "not_found", "not_in_team"]);
export type RefusalReason = z.infer<typeof RefusalReason>;
export const Refused = z.array(z.object({ id: z.uuid(), reason: RefusalReason }));
export type Refused = z.infer<typeof Refused>;

const Count = z.number().int().min(0);

export const PeopleShareResult = z.object({ shared: Count, skipped: Count, refused: Refused });
export const PeopleRemoveResult = z.object({ deleted: Count, refused: Refused });
export const PeopleLinkResult = z.object({ linked: Count, refused: Refused });

export const PersonIdInput = z.object({ personId: z.uuid() });

export const TagManyInput = z.object({ personIds: RecordIds, name: TagName });
export const TagAssignManyResult = z.object({ name: z.string(), assigned: Count, refused: Refused });
export const TagUnassignManyResult = z.object({ removed: Count, refused: Refused });

export const ListAddMembersInput = z.object({ listId: z.uuid(), subjectIds: RecordIds });

export const MergeDirectInput = z
  .object({ keepPersonId: z.uuid(), dropPersonId: z.uuid() })
  .refine((v) => v.keepPersonId !== v.dropPersonId, {
    message: "Eine Person kann nicht mit sich selbst zusammengeführt werden.",
    path: ["dropPersonId"],
  });

export const PlacesAutocompleteInput = z.object({
  q: z.string().trim().min(1).max(100),
  limit: z.number().int().min(1).max(20).default(8),
});
export const PlaceSuggestion = z.object({ id: z.uuid(), label: z.string() });
