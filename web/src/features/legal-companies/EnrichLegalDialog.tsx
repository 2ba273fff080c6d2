import { m } from "../../messages";
import { EnrichDialog, EnrichDomainField, TextAreaField } from "../../kits/enrich/EnrichDialog";
import { useEnrichFields } from "../../kits/enrich/useEnrichFields";

const FIELDS = ["typed", "tips", "note"] as const;

interface Props {
  open: boolean;
  domain: string | null;
  busy: boolean;
  /** Gets domain, tips and note as typed; answers false when there is nothing to start from. */
  onSubmit: (typedDomain: string, tips: string, note: string) => boolean;
  onClose: () => void;
}

/** Asks the server to enrich a legal entity from its domain, tip addresses or a description. */
export function EnrichLegalDialog({ open, domain, busy, onSubmit, onClose }: Props) {
  const fields = useEnrichFields(open, FIELDS);
  const { values, set, setError } = fields;
  return (
    <EnrichDialog
      open={open}
      title={m.legal_enrich_title()}
      description={domain ? `${m.funding_domain_label()}: ${domain}` : m.legal_enrich_no_domain()}
      busy={busy}
      onSubmit={() => setError(!onSubmit(values.typed, values.tips, values.note))}
      onClose={onClose}
    >
      {!domain && <EnrichDomainField fields={fields} />}
      <TextAreaField
        label={m.legal_enrich_note()}
        rows={3}
        value={values.note}
        placeholder={m.legal_enrich_note_placeholder()}
        onChange={set("note")}
      />
      <TextAreaField
        label={m.funding_tip_urls()}
        hint={m.legal_enrich_tip_hint()}
        rows={4}
        value={values.tips}
        placeholder={m.legal_enrich_tip_placeholder()}
        onChange={set("tips")}
      />
    </EnrichDialog>
  );
}
