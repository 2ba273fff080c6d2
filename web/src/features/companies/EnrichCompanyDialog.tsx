import { m } from "../../messages";
import { EnrichDialog, EnrichDomainField, TextAreaField } from "../../kits/enrich/EnrichDialog";
import { useEnrichFields } from "../../kits/enrich/useEnrichFields";

const FIELDS = ["typed", "tips"] as const;

interface Props {
  open: boolean;
  domain: string | null;
  busy: boolean;
  /** Gets the typed domain and tip text; answers false when the domain is missing. */
  onSubmit: (typedDomain: string, tips: string) => boolean;
  onClose: () => void;
}

/** Asks the server to crawl a company's web site, with a domain when it has none and tip addresses. */
export function EnrichCompanyDialog({ open, domain, busy, onSubmit, onClose }: Props) {
  const fields = useEnrichFields(open, FIELDS);
  const { values, set, setError } = fields;
  return (
    <EnrichDialog
      open={open}
      title={m.company_enrich()}
      description={domain ? `${m.funding_domain_label()}: ${domain}` : m.company_enrich_no_domain()}
      busy={busy}
      onSubmit={() => setError(!onSubmit(values.typed, values.tips))}
      onClose={onClose}
    >
      {!domain && <EnrichDomainField fields={fields} />}
      <TextAreaField
        label={m.funding_tip_urls()}
        hint={m.company_enrich_tip_hint()}
        rows={4}
        value={values.tips}
        placeholder={m.enrich_tip_placeholder()}
        onChange={set("tips")}
      />
    </EnrichDialog>
  );
}
