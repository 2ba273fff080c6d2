// Tables of the companies and legal-entity screens: register details, identifiers and funding of
// legal organisations, company tags, companies linked as one within a team, and the enrichment and
// extraction requests the server records (it has no crawler of its own).
export const COMPANIES_MIGRATION = `
  ALTER TABLE legal_organisation ADD COLUMN jurisdiction_subdivision TEXT;
  ALTER TABLE legal_organisation ADD COLUMN dissolution_date TEXT;
  ALTER TABLE legal_organisation ADD COLUMN impressum_url TEXT;
  ALTER TABLE legal_organisation ADD COLUMN enrich_domain TEXT;
  ALTER TABLE legal_organisation ADD COLUMN notes TEXT;
  ALTER TABLE legal_organisation ADD COLUMN verified_at INTEGER;
  ALTER TABLE legal_organisation ADD COLUMN last_crawled_at INTEGER;
  -- A company may name its legal organisation without being one of its brands.
  ALTER TABLE company ADD COLUMN is_brand INTEGER NOT NULL DEFAULT 0;
  UPDATE company SET is_brand = 1 WHERE legal_org_id IS NOT NULL;
  CREATE INDEX company_legal_org ON company(legal_org_id);
  CREATE INDEX legal_organisation_home ON legal_organisation(home_account_id);

  CREATE TABLE legal_identifier (
    id TEXT PRIMARY KEY,
    legal_org_id TEXT NOT NULL REFERENCES legal_organisation(id) ON DELETE CASCADE,
    scheme TEXT NOT NULL,
    value_raw TEXT,
    value_canonical TEXT NOT NULL,
    source TEXT,
    UNIQUE (legal_org_id, scheme, value_canonical)
  );

  CREATE TABLE funding_round (
    id TEXT PRIMARY KEY,
    legal_org_id TEXT NOT NULL REFERENCES legal_organisation(id) ON DELETE CASCADE,
    stage TEXT NOT NULL,
    announced_at TEXT,
    amount TEXT,
    currency TEXT
  );
  CREATE INDEX funding_round_org ON funding_round(legal_org_id);

  CREATE TABLE company_tag (
    company_id TEXT NOT NULL REFERENCES company(id) ON DELETE CASCADE,
    tag_id TEXT NOT NULL REFERENCES tag(id) ON DELETE CASCADE,
    PRIMARY KEY (company_id, tag_id)
  );

  -- Companies of different members that stand for the same company in a team's view.
  CREATE TABLE company_link (
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    company_id TEXT NOT NULL REFERENCES company(id) ON DELETE CASCADE,
    primary_company_id TEXT NOT NULL REFERENCES company(id) ON DELETE CASCADE,
    linked_by TEXT NOT NULL,
    linked_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, company_id)
  );

  CREATE TABLE enrichment_request (
    id TEXT PRIMARY KEY,
    subject_type TEXT NOT NULL CHECK (subject_type IN ('company', 'legal_organisation')),
    subject_id TEXT NOT NULL,
    requested_by TEXT NOT NULL,
    domain TEXT,
    tip_urls_json TEXT NOT NULL DEFAULT '[]',
    tip_note TEXT,
    status TEXT NOT NULL DEFAULT 'queued',
    requested_at INTEGER NOT NULL
  );

  CREATE TABLE extraction_request (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    requested_at INTEGER NOT NULL
  );
`;

// A company's current people, read without touching the rows: every company count walks it.
export const COMPANY_STAFF_MIGRATION = `
  CREATE INDEX employment_company_staff ON employment(company_id, person_id) WHERE is_current = 1;
`;
