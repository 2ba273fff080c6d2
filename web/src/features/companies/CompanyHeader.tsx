import type { CompanyProfile } from "@pylo/contract";
import { useNavigate } from "@tanstack/react-router";
import { Fragment, useState } from "react";
import { toast } from "../../kits/feedback/toast";
import { formatCount, m } from "../../messages";
import { Badge, Button, CompanyLogo, IconCheck, IconExternalLink, IconPlus } from "../../ui";
import { DetailRows, ScoreBox, scoreBand, TagEditor, type DetailRow } from "../../kits/profile";
import { websiteHref } from "./companiesModel";
import styles from "./CompanyDetailPage.module.css";

function facts(company: CompanyProfile): DetailRow[] {
  const hq = [company.hqCity, company.hqCountry].filter(Boolean).join(", ");
  return [
    ...(company.foundedYear ? [{ key: "founded", label: m.company_fact_founded(), value: company.foundedYear }] : []),
    ...(hq ? [{ key: "hq", label: m.company_fact_hq(), value: hq }] : []),
    { key: "people", label: m.company_fact_people(), value: formatCount(company.personCount) },
    ...(company.website ? [{ key: "website", label: m.company_fact_website(), value: company.website }] : []),
  ];
}

/** The company's card: logo, name, follow toggle, legal entity, brands, tags, facts and score. */
export function CompanyHeader({ company }: { company: CompanyProfile }) {
  const navigate = useNavigate();
  const [following, setFollowing] = useState(false);
  const band = scoreBand(null);
  const soonTag = () => toast(m.toast_soon({ feature: m.profile_tag() }));
  const openCompany = (companyId: string) => void navigate({ to: "/companies/$companyId", params: { companyId } });
  return (
    <section className={styles.header}>
      <CompanyLogo name={company.name} logoUrl={company.logoUrl} size={88} />
      <div className={styles.headerMain}>
        <div className={styles.nameRow}>
          <h1 className={styles.name}>{company.name}</h1>
          <Button
            variant={following ? "secondary" : "ghost"}
            size="sm"
            icon={following ? <IconCheck size={14} /> : <IconPlus size={14} />}
            onClick={() => setFollowing(!following)}
          >
            {following ? m.company_following() : m.company_follow()}
          </Button>
        </div>
        {company.isBrandOfLegalOrg && company.legalOrganisation && (
          <button
            type="button"
            className={styles.linkButton}
            onClick={() =>
              void navigate({
                to: "/legal-companies/$legalOrgId",
                params: { legalOrgId: company.legalOrganisation!.id },
              })
            }
          >
            {m.company_brand_of({ name: company.legalOrganisation.name })}
          </button>
        )}
        {company.website && (
          <a className={styles.website} href={websiteHref(company.website)} target="_blank" rel="noopener noreferrer">
            {company.website.replace(/^https?:\/\//i, "")}
            <IconExternalLink size={12} />
          </a>
        )}
        {company.description && <p className={styles.description}>{company.description}</p>}
        {company.siblingBrands.length > 0 && (
          <p className={styles.siblings}>
            <span className={styles.muted}>{m.company_sibling_brands()} </span>
            {company.siblingBrands.map((b, i) => (
              <Fragment key={b.companyLocalId}>
                {i > 0 && ", "}
                <button type="button" className={styles.linkButton} onClick={() => openCompany(b.companyLocalId)}>
                  {b.name}
                </button>
              </Fragment>
            ))}
          </p>
        )}
        <TagEditor tags={company.tags} onAdd={soonTag} onRemove={soonTag} />
      </div>
      <div className={styles.factsColumn}>
        <DetailRows items={facts(company)} />
      </div>
      <div className={styles.scoreColumn}>
        <ScoreBox score={null}>
          <Badge tone={band.tone}>{band.label}</Badge>
        </ScoreBox>
      </div>
    </section>
  );
}
