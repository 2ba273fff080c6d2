// What the enrichment dialogs send: tip addresses and a typed domain, checked as a user types them.

const MAX_TIPS = 5;

/** The tip addresses: lines trimmed, empty ones dropped, the first five kept. */
export function tipLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean)
    .slice(0, MAX_TIPS);
}

/** A typed domain is usable once it has a dot and at least four characters. */
export function usableDomain(text: string): string | null {
  const domain = text.trim();
  return domain.includes(".") && domain.length >= 4 ? domain : null;
}

export interface CompanyEnrichRequest {
  companyLocalId: string;
  domain?: string;
  tipUrls?: string[];
}

/** The request of the company dialog, or null when the domain it needs is missing. */
export function companyEnrichRequest(
  companyLocalId: string,
  hasDomain: boolean,
  typedDomain: string,
  tips: string,
): CompanyEnrichRequest | null {
  const tipUrls = tipLines(tips);
  const request: CompanyEnrichRequest = { companyLocalId, ...(tipUrls.length ? { tipUrls } : {}) };
  if (hasDomain) return request;
  const domain = usableDomain(typedDomain);
  return domain ? { ...request, domain } : null;
}

const MIN_NOTE = 10;

export interface LegalEnrichRequest {
  legalOrganisationId: string;
  domain?: string;
  tipUrls?: string[];
  tipNote?: string;
}

/**
 * The request of the legal-entity dialog: without a known domain it needs a usable typed one, a
 * tip address or a description of at least ten characters.
 */
export function legalEnrichRequest(
  legalOrganisationId: string,
  hasDomain: boolean,
  typedDomain: string,
  tips: string,
  note: string,
): LegalEnrichRequest | null {
  const tipUrls = tipLines(tips);
  const tipNote = note.trim();
  const hasTips = tipUrls.length > 0 || tipNote.length >= MIN_NOTE;
  const typed = typedDomain.trim();
  if (!hasDomain && !hasTips && !usableDomain(typed)) return null;
  return {
    legalOrganisationId,
    ...(!hasDomain && typed.includes(".") ? { domain: typed } : {}),
    ...(tipUrls.length ? { tipUrls } : {}),
    ...(tipNote.length >= MIN_NOTE ? { tipNote } : {}),
  };
}
