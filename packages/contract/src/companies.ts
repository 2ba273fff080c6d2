import { z } from "zod";
import { Scope } from "./schemas";

// Inputs and answers of the companies and legal-organisations procedures: the companies list,
// the company profile, legal entities and company duplicates.

/** A selection of companies; it may span pages, so it is not bound to the page size. */
const CompanyIds = z.array(z.uuid()).min(1).max(1000);

// Both runtimes of the contract (browser, Node) have the WHATWG URL; the package's lib has no DOM.
declare const URL: new (text: string) => { protocol: string; hostname: string; username: string; password: string };

const PRIVATE_HOST = [
  /^localhost$/,
  /\.localhost$/,
  /\.local$/,
  /\.internal$/,
  /^127\./,
  /^10\./,
  /^0\./,
  /^169\.254\./,
  /^192\.168\./,
  /^172\.(1[6-9]|2\d|3[01])\./,
  /^100\.(6[4-9]|[7-9]\d|1[01]\d|12[0-7])\./,
];

/**
 * True for an http(s) address on a public host: the server reads tip addresses, so loopback,
 * private and link-local hosts, IPv6 literals and other schemes are refused.
 */
export function isPublicHttpUrl(text: string): boolean {
  let url: InstanceType<typeof URL>;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  if (url.username || url.password) return false;
  const host = url.hostname.toLowerCase();
  if (!host.includes(".") || host.startsWith("[")) return false;
  return !PRIVATE_HOST.some((pattern) => pattern.test(host));
}

/** A bare host name such as "example.com": letters, digits and hyphens in dotted labels. */
export const DomainName = z
  .string()
  .trim()
  .toLowerCase()
  .max(253)
  .regex(/^(?!-)[a-z0-9-]{1,63}(?<!-)(\.(?!-)[a-z0-9-]{1,63}(?<!-))+$/, {
    message: "Bitte gib eine Domain wie beispiel.de an.",
  })
  .refine((domain) => isPublicHttpUrl(`https://${domain}/`), { message: "Diese Domain ist nicht öffentlich." });

export const TipUrls = z
  .array(
    z
      .string()
      .trim()
      .max(2000)
      .refine(isPublicHttpUrl, { message: "Tipp-URLs müssen öffentliche http(s)-Adressen sein." }),
  )
  .min(1)
  .max(5);

/** What the user may do with a company or legal organisation: screens offer only these actions. */
export const RecordCan = z.object({
  delete: z.boolean(),
  share: z.boolean(),
  merge: z.boolean(),
  enrich: z.boolean(),
});
export type RecordCan = z.infer<typeof RecordCan>;

/** A record of a selection that a change left as it was, and why: another's record, or one not found. */
export const RecordRefusal = z.object({ id: z.uuid(), reason: z.enum(["notOwn", "notFound"]) });
export type RecordRefusal = z.infer<typeof RecordRefusal>;

export const CompanyListEntry = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  website: z.string().nullable(),
  logoUrl: z.string().nullable(),
  hqCity: z.string().nullable(),
  personCount: z.number().int().min(0),
  /** Only in the team scope: "team" for a company of the team, "both" for the user's own one the team sees. */
  origin: z.enum(["team", "both"]).optional(),
  can: RecordCan,
});
export type CompanyListEntry = z.infer<typeof CompanyListEntry>;

export const CompanyIdInput = z.object({ id: z.uuid() });
export const CompanyLocalIdInput = z.object({ companyLocalId: z.uuid() });
export const CompanyIdsInput = z.object({ companyLocalIds: CompanyIds });

export const CompanyPerson = z.object({
  personId: z.uuid(),
  displayName: z.string(),
  role: z.string().nullable(),
  score: z.number().int().min(0).max(100).nullable(),
});
export type CompanyPerson = z.infer<typeof CompanyPerson>;

export const CompanyProfile = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  website: z.string().nullable(),
  domain: z.string().nullable(),
  logoUrl: z.string().nullable(),
  isBrandOfLegalOrg: z.boolean(),
  legalOrganisation: z.object({ id: z.uuid(), name: z.string() }).nullable(),
  siblingBrands: z.array(z.object({ companyLocalId: z.uuid(), name: z.string() })),
  foundedYear: z.number().int().nullable(),
  hqCity: z.string().nullable(),
  hqCountry: z.string().nullable(),
  personCount: z.number().int().min(0),
  emails: z.array(z.object({ id: z.uuid(), email: z.string() })),
  tags: z.array(z.object({ id: z.uuid(), name: z.string(), color: z.string().nullable() })),
  can: RecordCan,
});
export type CompanyProfile = z.infer<typeof CompanyProfile>;

export const CompanyEnrichInput = z.object({
  companyLocalId: z.uuid(),
  domain: DomainName.optional(),
  tipUrls: TipUrls.optional(),
});
export const CompanyEnrichResult = z.object({ queued: z.boolean(), companyLocalId: z.uuid() });

export const CompanyLinkInput = z.object({
  companyLocalIds: z.array(z.uuid()).min(2).max(20),
  teamAccountId: z.uuid(),
});

export const CompanyMergeInput = z
  .object({ keepCompanyLocalId: z.uuid(), dropCompanyLocalId: z.uuid() })
  .refine((v) => v.keepCompanyLocalId !== v.dropCompanyLocalId, {
    message: "Eine Firma kann nicht mit sich selbst zusammengeführt werden.",
    path: ["dropCompanyLocalId"],
  });

export const CompanyShareInput = z.object({ companyLocalIds: CompanyIds, targetAccountId: z.uuid() });
export const CompanyShareResult = z.object({
  shared: z.number().int().min(0),
  refused: z.array(RecordRefusal),
});
export const CompanyRemoveResult = z.object({ removed: z.number().int().min(0), refused: z.array(RecordRefusal) });

const DuplicateSide = z.object({
  id: z.uuid(),
  name: z.string(),
  logoUrl: z.string().nullable(),
  website: z.string().nullable(),
  hqCity: z.string().nullable(),
  personCount: z.number().int().min(0),
});
export const CompanyDuplicatePair = z.object({
  id: z.string(),
  a: DuplicateSide,
  b: DuplicateSide,
  score: z.number().min(0).max(1),
  /** "domain" for the same domain, "name" for the same name once the legal form is stripped. */
  reasons: z.array(z.string()),
});
export type CompanyDuplicatePair = z.infer<typeof CompanyDuplicatePair>;

export const RecordStatus = z.enum(["provisional", "verified"]);

export const LegalOrganisationsListInput = z.object({
  search: z.string().optional(),
  recordStatus: z.enum(["all", "provisional", "verified"]).default("all"),
  scope: Scope.default("mein"),
  teamAccountId: z.uuid().optional(),
  limit: z.number().int().min(1).max(100).default(50),
  offset: z.number().int().min(0).default(0),
});

export const LegalOrganisationListEntry = z.object({
  id: z.uuid(),
  name: z.string(),
  legalForm: z.string().nullable(),
  seatCity: z.string().nullable(),
  seatCountry: z.string().nullable(),
  brandCount: z.number().int().min(0),
  fundingCount: z.number().int().min(0),
  registerNumber: z.string().nullable(),
  recordStatus: RecordStatus,
});
export type LegalOrganisationListEntry = z.infer<typeof LegalOrganisationListEntry>;

export const LegalOrganisationProfile = z.object({
  id: z.uuid(),
  name: z.string(),
  legalName: z.string().nullable(),
  legalForm: z.string().nullable(),
  status: z.string().nullable(),
  recordStatus: RecordStatus,
  registerCourt: z.string().nullable(),
  registerNumber: z.string().nullable(),
  seatStreet: z.string().nullable(),
  seatCity: z.string().nullable(),
  seatCountry: z.string().nullable(),
  jurisdictionCountry: z.string().nullable(),
  jurisdictionSubdivision: z.string().nullable(),
  incorporationDate: z.string().nullable(),
  dissolutionDate: z.string().nullable(),
  // Kept as text: the register may hand over amounts the client shows as they are.
  shareCapitalAmount: z.string().nullable(),
  shareCapitalCurrency: z.string().nullable(),
  identifiers: z.array(
    z.object({
      scheme: z.string(),
      valueRaw: z.string().nullable(),
      valueCanonical: z.string(),
      source: z.string().nullable(),
    }),
  ),
  fundingRounds: z.array(
    z.object({
      id: z.uuid(),
      stage: z.string(),
      announcedAt: z.string().nullable(),
      amount: z.string().nullable(),
      currency: z.string().nullable(),
    }),
  ),
  brands: z.array(
    z.object({
      companyLocalId: z.uuid(),
      name: z.string(),
      logoUrl: z.string().nullable(),
      website: z.string().nullable(),
    }),
  ),
  impressumUrl: z.string().nullable(),
  enrichDomain: z.string().nullable(),
  notes: z.string().nullable(),
  source: z.string().nullable(),
  verifiedAt: z.string().nullable(),
  lastCrawledAt: z.string().nullable(),
  can: RecordCan,
});
export type LegalOrganisationProfile = z.infer<typeof LegalOrganisationProfile>;

export const LegalOrganisationSuggestInput = z.object({
  q: z.string().trim().min(1).max(100),
  excludeLegalOrganisationId: z.uuid().optional(),
  limit: z.number().int().min(1).max(20).default(8),
});
export const LegalOrganisationSuggestion = z.object({ id: z.uuid(), name: z.string(), recordStatus: RecordStatus });

export const LegalOrganisationEnrichInput = z.object({
  legalOrganisationId: z.uuid(),
  domain: DomainName.optional(),
  tipUrls: TipUrls.optional(),
  tipNote: z.string().trim().min(10).max(2000).optional(),
});

export const LegalOrganisationMergeInput = z
  .object({ keepLegalOrganisationId: z.uuid(), dropLegalOrganisationId: z.uuid() })
  .refine((v) => v.keepLegalOrganisationId !== v.dropLegalOrganisationId, {
    message: "Eine Organisation kann nicht mit sich selbst zusammengeführt werden.",
    path: ["dropLegalOrganisationId"],
  });

export const LegalOrganisationsTotalInput = LegalOrganisationsListInput.omit({ limit: true, offset: true });
