import { StationDate, type PersonStation, type StationFields } from "@pylo/contract";
import { m } from "../../../messages";

// The employment history's rules: order and grouping of the stations, their date forms, and the
// station input a change sends.

export type { PersonStation as Station };
type Station = PersonStation;

export interface StationGroup {
  key: string;
  name: string;
  companyLocalId: string | null;
  stations: Station[];
}

/** Current stations first; within each part the latest start first, undated ones before dated. */
export function sortStations(stations: readonly Station[]): Station[] {
  const bySince = (a: Station, b: Station) => {
    if (a.since === b.since) return 0;
    if (a.since === null) return -1;
    if (b.since === null) return 1;
    return a.since < b.since ? 1 : -1;
  };
  return [...stations].sort((a, b) => Number(b.current) - Number(a.current) || bySince(a, b));
}

const companyKey = (s: Station) => s.companyLocalId ?? s.name.toLowerCase();

/** The sorted stations, consecutive ones of one company together; a group is named by its first. */
export function groupStations(stations: readonly Station[]): StationGroup[] {
  const groups: StationGroup[] = [];
  for (const station of sortStations(stations)) {
    const key = companyKey(station);
    const last = groups.at(-1);
    if (last?.key === key) last.stations.push(station);
    else groups.push({ key, name: station.name, companyLocalId: station.companyLocalId, stations: [station] });
  }
  return groups;
}

/** A date the server takes: the entry form with a month that exists. */
export const isStationDate = (text: string) => StationDate.safeParse(text).success;

/** The form of a date text the editors take: "YYYY" or "YYYY-MM", or none. */
export function editableDate(text: string | null | undefined): string | undefined {
  if (!text) return undefined;
  if (isStationDate(text)) return text;
  return /^\d{4}-\d{2}/.test(text) ? text.slice(0, 7) : undefined;
}

const monthYear = new Intl.DateTimeFormat("de-DE", { month: "short", year: "numeric", timeZone: "UTC" });

/** A date text as shown: month and year in German formatting, whatever the language. */
export function displayDate(text: string | null | undefined): string {
  if (!text) return m.history_present();
  const month = /^(\d{4})-(\d{2})/.exec(text);
  if (month) return monthYear.format(Date.UTC(Number(month[1]), Number(month[2]) - 1, 1));
  if (/^\d{4}$/.test(text)) return text;
  const date = new Date(text);
  // A text that is no date at all is shown as it is rather than as "Invalid Date".
  return Number.isNaN(date.getTime()) ? text : monthYear.format(date);
}

const present = (text: string | null | undefined) => (text ? text : undefined);

/** The station as a change sends it: its full input, nothing of it left out. */
export function stationFields(station: Station): StationFields {
  return withoutEmpty({
    company: station.name,
    role: present(station.role),
    from: editableDate(station.since),
    to: station.current ? undefined : editableDate(station.until),
    description: present(station.description),
  });
}

export type StationField = keyof StationFields;

/** The input with one field replaced; an emptied field goes without value. */
export function withField(fields: StationFields, field: StationField, value: string | null): StationFields {
  return withoutEmpty({ ...fields, [field]: value ?? undefined });
}

function withoutEmpty(fields: Partial<Record<StationField, string | undefined>>): StationFields {
  const out: Partial<StationFields> = {};
  for (const [key, value] of Object.entries(fields) as [StationField, string | undefined][]) {
    if (value !== undefined && value.trim() !== "") out[key] = value;
  }
  return out as StationFields;
}

export interface StationForm {
  company: string;
  role: string;
  from: string;
  to: string;
  description: string;
}

export type StationFormResult = { ok: true; fields: StationFields } | { ok: false; error: string };

/** The station form's values as an input to add, or the error the form shows. */
export function checkStationForm(form: StationForm): StationFormResult {
  const trimmed = {
    company: form.company.trim(),
    role: form.role.trim(),
    from: form.from.trim(),
    to: form.to.trim(),
    description: form.description.trim(),
  };
  if (!trimmed.company) return { ok: false, error: m.history_error_company() };
  if ((trimmed.from && !isStationDate(trimmed.from)) || (trimmed.to && !isStationDate(trimmed.to))) {
    return { ok: false, error: m.history_error_date() };
  }
  return { ok: true, fields: withoutEmpty(trimmed) };
}

/** Whether the new-company dialog may send: a name of two characters, a dotted domain of four. */
export function isNewCompanyValid(name: string, domain: string): boolean {
  const d = domain.trim();
  return name.trim().length >= 2 && d.length >= 4 && d.includes(".");
}

/** The first letter of a company name for its tile. */
export const initialOf = (name: string) => (name.trim()[0] ?? "?").toUpperCase();
