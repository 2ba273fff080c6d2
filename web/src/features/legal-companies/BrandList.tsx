import type { LegalOrganisationProfile } from "@pylo/contract";
import { m } from "../../messages";
import { CompanyLogo, IconBuilding } from "../../ui";
import styles from "./LegalCompanies.module.css";

interface Props {
  brands: LegalOrganisationProfile["brands"];
  onOpenBrand: (companyId: string) => void;
}

/** The brands of an organisation; the logo opens its lightbox, the rest of the row the brand. */
export function BrandList({ brands, onOpenBrand }: Props) {
  if (brands.length === 0) return <p className={styles.muted}>{m.legal_no_brands()}</p>;
  return (
    <div className={styles.brands}>
      {brands.map((b) => (
        <div
          key={b.companyLocalId}
          role="button"
          tabIndex={0}
          className={styles.brand}
          onClick={(event) => {
            if (!(event.target as Element).closest("button")) onOpenBrand(b.companyLocalId);
          }}
          onKeyDown={(event) => {
            if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
              event.preventDefault();
              onOpenBrand(b.companyLocalId);
            }
          }}
        >
          <CompanyLogo name={b.name} logoUrl={b.logoUrl} size={40} />
          <span className={styles.brandText}>
            <strong>{b.name}</strong>
            {b.website && <span className={styles.muted}>{b.website}</span>}
          </span>
          <IconBuilding size={14} />
        </div>
      ))}
    </div>
  );
}
