import { useState } from "react";

/**
 * The typed texts of an enrichment dialog and its missing-domain error; every opening starts
 * with all of them empty.
 */
export function useEnrichFields<Field extends string>(open: boolean, fields: readonly Field[]) {
  const empty = () => Object.fromEntries(fields.map((field) => [field, ""])) as Record<Field, string>;
  const [values, setValues] = useState(empty);
  const [error, setError] = useState(false);
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setValues(empty());
      setError(false);
    }
  }
  const set = (field: Field) => (value: string) => setValues((current) => ({ ...current, [field]: value }));
  return { values, set, error, setError };
}

export type EnrichFields<Field extends string> = ReturnType<typeof useEnrichFields<Field>>;
