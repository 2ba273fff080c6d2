import type { CompanyMember, FieldDefinition, ListCan, PersonMember } from "@pylo/contract";
import type { CompanyTableRow } from "../../kits/tables/CompanyTable";
import { EMPTY_CELL, type ExtraColumn, type PeopleTableRow } from "../../kits/tables/PeopleTable";
import { fieldLabel, formatNumber } from "../../messages";

// How members of a list become table rows.

type Raw = PersonMember["custom"][string];

/** Option ids show their label; numbers and texts show as they are; an unknown option shows nothing. */
export function displayValue(field: FieldDefinition | undefined, raw: Raw): string | null {
  if (raw === null || raw === undefined) return null;
  if (field && (field.dataType === "select" || field.dataType === "status")) {
    return field.options?.find((o) => o.id === raw)?.label ?? null;
  }
  if (typeof raw === "number") return formatNumber(raw);
  return Array.isArray(raw) ? raw.join(", ") : String(raw);
}

export function extraColumns(keys: readonly string[], fields: readonly FieldDefinition[]): ExtraColumn[] {
  return keys.flatMap((key) => {
    const field = fields.find((f) => f.key === key);
    return field ? [{ key, label: fieldLabel(field), numeric: field.dataType === "number" }] : [];
  });
}

/**
 * A member as a table row. Its menu offers "Löschen" (off the list) where members may be removed,
 * and turning the contact into a company only where the card is the user's to give up.
 */
export function personRow(
  member: PersonMember,
  fields: readonly FieldDefinition[],
  can: Pick<ListCan, "removeMembers">,
): PeopleTableRow {
  const custom: Record<string, string> = {};
  for (const [key, raw] of Object.entries(member.custom)) {
    custom[key] =
      displayValue(
        fields.find((f) => f.key === key),
        raw,
      ) ?? EMPTY_CELL;
  }
  return {
    id: member.id,
    displayName: member.name,
    subtitle: member.role ?? member.secondary,
    company: member.company,
    location: member.location,
    score: member.score,
    lastInteractionAt: member.lastInteractionAt,
    tags: member.tags.map((label) => ({ label, tone: "neutral" as const })),
    restricted: member.accessLevel !== "full",
    canDelete: can.removeMembers,
    canMakeCompany: member.can.delete,
    custom,
  };
}

export const companyRow = (member: CompanyMember): CompanyTableRow => ({
  id: member.id,
  name: member.name,
  description: member.description,
  website: member.website,
  logoUrl: member.logoUrl,
  hqCity: member.hqCity,
});

/** The selected members the current page does not show: a bulk action would include them unseen. */
export const hiddenSelected = (selected: ReadonlySet<string>, shown: readonly { id: string }[]) => {
  const visible = new Set(shown.map((m) => m.id));
  return [...selected].filter((id) => !visible.has(id)).length;
};
