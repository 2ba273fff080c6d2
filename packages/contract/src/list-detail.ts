import { z } from "zod";
import { CustomValue, ListCan, ListKind, SubjectType } from "./lists";
import { PersonCan } from "./person";
import { FieldDefinition } from "./schemas";

// One list as its page reads it: the list, what the user may do with it, and a page of members.

export const PersonMember = z.object({
  id: z.uuid(),
  name: z.string(),
  role: z.string().nullable(),
  secondary: z.string().nullable(),
  company: z.string().nullable(),
  location: z.string().nullable(),
  score: z.number().int().nullable(),
  lastInteractionAt: z.date().nullable(),
  lastInteractionKind: z.string().nullable(),
  tags: z.array(z.string()),
  accessLevel: z.enum(["full", "restricted"]),
  /** What the user may do with the member's card itself (its row offers only that). */
  can: PersonCan,
  custom: z.record(z.string(), CustomValue),
});
export type PersonMember = z.infer<typeof PersonMember>;

export const CompanyMember = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  website: z.string().nullable(),
  logoUrl: z.string().nullable(),
  hqCity: z.string().nullable(),
  personCount: z.number().int().min(0),
});
export type CompanyMember = z.infer<typeof CompanyMember>;

export const ListDetail = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  kind: ListKind,
  subjectType: SubjectType,
  size: z.number().int().min(0),
  updatedAt: z.date(),
  teamVisible: z.boolean(),
  isMine: z.boolean(),
  isPinned: z.boolean(),
  homeAccountId: z.uuid(),
  shared: z.object({ fromAccountName: z.string(), sharedByName: z.string() }).nullable(),
  filteredCount: z.number().int().min(0),
  can: ListCan,
  fields: z.array(FieldDefinition),
  members: z.union([z.array(PersonMember), z.array(CompanyMember)]),
});
export type ListDetail = z.infer<typeof ListDetail>;
