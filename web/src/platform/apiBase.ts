/** Drops every trailing "/" so that paths can be appended with a single "/". */
export function normaliseApiBase(raw: string): string {
  return raw.replace(/\/+$/, "");
}

export const API_BASE: string = normaliseApiBase(import.meta.env.PYLO_API_BASE ?? "http://localhost:3000");
