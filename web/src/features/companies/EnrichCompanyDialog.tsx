import { useState } from "react";
import { m } from "../../messages";
import { TextField } from "../../ui";
import { EnrichDialog, TextAreaField } from "./EnrichDialog";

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
  const [typed, setTyped] = useState("");
  const [tips, setTips] = useState("");
  const [error, setError] = useState(false);
  // Every opening starts empty.
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setTyped("");
      setTips("");
      setError(false);
    }
  }
  return (
    <EnrichDialog
      open={open}
      title={m.company_enrich()}
      description={domain ? `${m.funding_domain_label()}: ${domain}` : m.company_enrich_no_domain()}
      busy={busy}
      onSubmit={() => setError(!onSubmit(typed, tips))}
      onClose={onClose}
    >
      {!domain && (
        <TextField
          label={m.funding_domain_hint()}
          placeholder={m.enrich_domain_placeholder()}
          value={typed}
          error={error ? m.profile_name_domain_required() : undefined}
          onChange={(event) => {
            setTyped(event.target.value);
            setError(false);
          }}
        />
      )}
      <TextAreaField
        label={m.funding_tip_urls()}
        hint={m.company_enrich_tip_hint()}
        rows={4}
        value={tips}
        placeholder={m.enrich_tip_placeholder()}
        onChange={setTips}
      />
    </EnrichDialog>
  );
}
