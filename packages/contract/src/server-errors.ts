import { z } from "zod";

/** The error codes a refusal goes out with; they fix the HTTP status. */
export type RefusalCode =
  | "BAD_REQUEST"
  | "UNAUTHORIZED"
  | "FORBIDDEN"
  | "NOT_FOUND"
  | "CONFLICT"
  | "GONE"
  | "PRECONDITION_FAILED"
  | "TOO_MANY_REQUESTS";

/**
 * Every reason the server gives for refusing a call: its error code and its German text, with the
 * values it names in braces. A refusal carries its reason and values in the error's data; clients
 * show their own text for a reason and the server's text only for reasons they do not know yet.
 */
export const SERVER_ERRORS = {
  // signing in, workspaces and teams
  sign_in: ["UNAUTHORIZED", "Bitte melde dich an."],
  sign_in_too_many: [
    "TOO_MANY_REQUESTS",
    "Zu viele Anmeldeversuche. Bitte warte ein paar Minuten und versuch es dann erneut.",
  ],
  workspace_forbidden: ["FORBIDDEN", "Kein Zugriff auf diesen Workspace."],
  team_not_member: ["FORBIDDEN", "Du bist nicht Mitglied dieses Teams."],
  account_missing: ["FORBIDDEN", "Kein eigenes Konto gefunden."],
  team_invite_owners_only: ["FORBIDDEN", "Nur Eigentümer können Mitglieder einladen."],
  team_none: ["BAD_REQUEST", "Du bist in keinem Team."],
  invite_missing: ["NOT_FOUND", "Diese Einladung gibt es nicht."],
  invite_used: ["CONFLICT", "Diese Einladung wurde schon verwendet."],
  invite_expired: ["GONE", "Diese Einladung ist abgelaufen."],

  // people
  person_missing: ["NOT_FOUND", "Diese Person gibt es nicht."],
  person_only_through_list: [
    "FORBIDDEN",
    "Diese Person siehst du nur über eine geteilte Liste; ändern kann sie nur, wer sie im eigenen Bereich hat.",
  ],
  person_share_own_only: ["FORBIDDEN", "Teilen kannst du nur eigene Kontakte."],
  person_delete_own_only: ["FORBIDDEN", "Du kannst nur Kontakte löschen, die dir gehören."],
  person_activity_forbidden: ["FORBIDDEN", "Kein Zugriff auf die Kommunikation mit dieser Person."],
  person_linkedin_missing: ["BAD_REQUEST", "Für diese Person ist kein gültiges LinkedIn-Profil hinterlegt."],
  merge_self: ["FORBIDDEN", "Eine Person lässt sich nicht mit sich selbst zusammenführen."],
  merge_own_only: ["FORBIDDEN", "Zusammenführen geht nur mit eigenen Kontakten."],
  merge_widens_audience: [
    "FORBIDDEN",
    "Zusammenführen geht nicht: die Karte würde in Teams sichtbar, die sie bisher nicht sehen.",
  ],
  merge_suggestion_gone: ["NOT_FOUND", "Diesen Vorschlag gibt es nicht mehr."],
  merge_keep_one_of_two: ["BAD_REQUEST", "Behalten werden kann nur eine der beiden Personen."],
  link_people_unseen: ["BAD_REQUEST", "Verknüpfen geht nur mit Karten, die das Team sieht."],
  link_companies_unseen: ["BAD_REQUEST", "Verknüpfen geht nur mit Firmen, die das Team sieht."],
  address_taken: ["CONFLICT", "Diese Adresse ist schon eingetragen."],
  address_not_of_own_company: ["NOT_FOUND", "Keine deiner Firmen hat diese Adresse."],
  address_missing: ["NOT_FOUND", "Diese Adresse gibt es nicht."],
  phone_taken: ["CONFLICT", "Diese Nummer ist schon eingetragen."],
  phone_missing: ["NOT_FOUND", "Diese Nummer gibt es nicht."],
  station_missing: ["NOT_FOUND", "Diese Station gibt es nicht."],
  tag_not_on_person: ["NOT_FOUND", "Dieses Tag hängt nicht an der Person."],

  // companies and legal entities
  company_missing: ["NOT_FOUND", "Diese Firma gibt es nicht."],
  companies_missing: ["NOT_FOUND", "Diese Firmen gibt es nicht."],
  company_enrich_own_only: ["FORBIDDEN", "Anreichern geht nur mit Firmen deiner eigenen Konten."],
  company_merge_own_only: ["FORBIDDEN", "Zusammenführen geht nur mit eigenen Firmen."],
  legal_missing: ["NOT_FOUND", "Diese juristische Organisation gibt es nicht."],
  legals_missing: ["NOT_FOUND", "Diese Organisationen gibt es nicht."],
  legal_enrich_own_only: ["FORBIDDEN", "Anreichern geht nur mit Organisationen deiner eigenen Konten."],
  legal_merge_own_only: ["FORBIDDEN", "Zusammenführen geht nur mit eigenen Organisationen."],

  // lists, boards and views
  list_missing: ["NOT_FOUND", "Diese Liste gibt es nicht."],
  list_read_only: ["FORBIDDEN", "Diese Liste darfst du nicht ändern."],
  list_already_in_team: ["BAD_REQUEST", "Die Liste lebt schon in diesem Team."],
  list_pins_max: ["CONFLICT", "Du kannst höchstens {max} Listen anheften."],
  list_not_smart: ["BAD_REQUEST", "Nur eine Smart List wird aus ihrer Regel berechnet."],
  list_already_static: ["BAD_REQUEST", "Die Liste ist schon fest."],
  list_smart_fills_itself: ["BAD_REQUEST", "Eine Smart List füllt sich über ihre Regel, nicht von Hand."],
  list_of_companies_no_people: ["BAD_REQUEST", "In eine Firmenliste kommen keine Personen."],
  list_would_hide_new_people: [
    "BAD_REQUEST",
    "Neue Personen entstehen in deinem eigenen Bereich; diese Liste würde sie nicht zeigen.",
  ],
  list_sort_unavailable: ["BAD_REQUEST", "Nach „{field}“ kann nicht sortiert werden."],
  list_sort_field_gone: ["BAD_REQUEST", "Das Feld, nach dem sortiert wird, gibt es nicht mehr."],
  list_entry_missing: ["NOT_FOUND", "Dieser Eintrag ist nicht in der Liste."],
  stage_taken: ["CONFLICT", "Die Stufe „{name}“ gibt es schon."],
  stage_not_in_list: ["BAD_REQUEST", "Diese Stufe gehört nicht zur Liste."],
  board_sum_needs_number: ["BAD_REQUEST", "Summieren geht nur über ein Zahlen-Attribut."],
  view_missing: ["NOT_FOUND", "Diese Ansicht gibt es nicht."],
  view_foreign: ["FORBIDDEN", "Diese Ansicht gehört jemand anderem."],
  csv_not_number: ["BAD_REQUEST", "„{value}“ ist keine Zahl für „{field}“."],
  csv_not_date: ["BAD_REQUEST", "„{value}“ ist kein Datum für „{field}“."],
  csv_not_option: ["BAD_REQUEST", "„{value}“ ist keine Option für „{field}“."],
  csv_bad_email: ["BAD_REQUEST", "„{email}“ ist keine E-Mail-Adresse ({name})."],
  csv_field_gone: ["BAD_REQUEST", "Ein zugeordnetes Attribut gibt es nicht mehr."],

  // rules
  rule_needs_text: ["BAD_REQUEST", "Die Bedingung „{field}“ braucht einen Text als Wert."],
  rule_needs_number: ["BAD_REQUEST", "Die Bedingung „{field}“ braucht eine Zahl als Wert."],
  rule_needs_values: ["BAD_REQUEST", "Die Bedingung „{field}“ braucht mindestens einen Wert."],
  rule_needs_place: ["BAD_REQUEST", "Die Bedingung „{field}“ braucht einen Ort und einen Radius."],
  rule_needs_date: ["BAD_REQUEST", "Die Bedingung „{field}“ braucht ein Datum als Wert."],
  rule_date_no_such_day: ["BAD_REQUEST", "Den Tag „{value}“ gibt es nicht (Bedingung „{field}“)."],
  rule_radius_positive: ["BAD_REQUEST", "Der Radius muss größer als 0 sein."],
  rule_place_missing: ["BAD_REQUEST", "Diesen Ort gibt es nicht."],
  rule_field_gone: ["BAD_REQUEST", "Die Regel nutzt ein Feld, das es nicht mehr gibt."],
  rule_operator_mismatch: ["BAD_REQUEST", "Diese Bedingung passt nicht zum Feld „{field}“."],
  rule_too_deep: ["BAD_REQUEST", "Die Regel ist zu tief verschachtelt."],
  rule_too_large: ["BAD_REQUEST", "Die Regel ist zu umfangreich."],

  // custom attributes
  field_needs_number: ["BAD_REQUEST", "„{field}“ braucht eine Zahl."],
  field_number_too_large: ["BAD_REQUEST", "Die Zahl für „{field}“ ist zu groß."],
  field_needs_date: ["BAD_REQUEST", "„{field}“ braucht ein Datum."],
  field_needs_text: ["BAD_REQUEST", "„{field}“ braucht einen Text."],
  field_option_unknown: ["BAD_REQUEST", "„{field}“ hat diese Option nicht."],
  field_archived: ["BAD_REQUEST", "Das Attribut ist archiviert."],
  field_list_only: ["BAD_REQUEST", "Dieses Attribut gilt nur in seiner Liste."],
  field_of_read_only_list: [
    "FORBIDDEN",
    "Dieses Attribut gehört zu einer Liste, die du nur ansehen kannst; ändern kann es nur, wer die Liste ändern darf.",
  ],
  field_missing: ["NOT_FOUND", "Dieses Attribut gibt es nicht."],
  field_subject_mismatch: ["BAD_REQUEST", "Das Attribut passt nicht zu den Einträgen der Liste."],
  field_taken: ["CONFLICT", "Ein Attribut „{label}“ gibt es hier schon."],
  field_record_missing: ["NOT_FOUND", "Diesen Eintrag gibt es nicht."],

  // search
  search_too_long: ["BAD_REQUEST", "Der Suchtext ist zu lang (höchstens {max} Zeichen)."],

  // connected accounts
  connection_missing: ["NOT_FOUND", "Diese Verbindung gibt es nicht."],
  connection_google_only: ["BAD_REQUEST", "Das geht nur mit einem Google-Konto."],
  connection_google_unavailable: [
    "PRECONDITION_FAILED",
    "Google-Konten lassen sich mit diesem Server nicht verbinden.",
  ],
  connection_page_refused: ["BAD_REQUEST", "Diese Seite darf keine Verbindung starten."],
  connection_account_without_team: ["BAD_REQUEST", "Dieses Konto ist keinem Team zugeordnet."],
  connection_inactive: ["CONFLICT", "Diese Verbindung ist nicht aktiv."],
  connection_sync_forbidden: ["BAD_REQUEST", "Dieses Konto hat keine Berechtigung zum Synchronisieren."],
  connection_gmail_first: ["BAD_REQUEST", "Verbinde zuerst ein Gmail-Konto."],

  // LinkedIn
  linkedin_missing: ["NOT_FOUND", "Keine LinkedIn-Verbindung gefunden."],
  linkedin_already_connected: ["CONFLICT", "LinkedIn ist bereits verbunden."],
  linkedin_not_connected: [
    "PRECONDITION_FAILED",
    "LinkedIn ist nicht verbunden — verbinde es zuerst unter Einstellungen → Konten.",
  ],
  linkedin_result_unknown_connection: ["BAD_REQUEST", "Unbekannte LinkedIn-Verbindung im Ergebnis."],
  linkedin_result_unknown_photo: ["BAD_REQUEST", "Unbekanntes Foto im Ergebnis."],
  linkedin_result_invalid: ["BAD_REQUEST", "Ungültiges Ergebnis."],
  sync_task_missing: ["NOT_FOUND", "Diese Aufgabe gibt es nicht."],
  sync_task_not_leased: ["CONFLICT", "Die Aufgabe ist nicht (mehr) an diesen Client verliehen."],

  // WhatsApp
  whatsapp_connection_messages: ["BAD_REQUEST", "Nachrichten einer Verbindung lassen sich hier nicht löschen."],
  chat_own_name_missing: ["BAD_REQUEST", "„{own}“ kommt im Export nicht als Absender vor. Absender sind: {senders}."],
  chat_many_partners: [
    "BAD_REQUEST",
    "Der Export enthält mehrere Gesprächspartner ({senders}) — bitte exportiere den Einzelchat.",
  ],
  chat_no_messages: [
    "BAD_REQUEST",
    "In der Datei wurden keine Nachrichten gefunden — ist das ein WhatsApp-Chat-Export?",
  ],
} as const satisfies Record<string, readonly [RefusalCode, string]>;

export type ServerErrorReason = keyof typeof SERVER_ERRORS;

/** A field named in a refusal: clients show their own name for a built-in field, else `label`. */
export interface FieldRef {
  fieldKey: string;
  label: string;
}

export type ServerErrorValue = string | number | FieldRef;

type NamesIn<T extends string> = T extends `${string}{${infer Name}}${infer Rest}` ? Name | NamesIn<Rest> : never;

/** The values a reason's text names, each required. */
export type ServerErrorParams<R extends ServerErrorReason> = {
  [K in NamesIn<(typeof SERVER_ERRORS)[R][1]>]: ServerErrorValue;
};

export const FieldRef = z.object({ fieldKey: z.string(), label: z.string() });

/** The data of a refusal; more data (like a result's issues) may stand beside it. */
export const ServerErrorData = z.object({
  reason: z.string(),
  params: z.record(z.string(), z.union([z.string(), z.number(), FieldRef])),
});
export type ServerErrorData = z.infer<typeof ServerErrorData>;

export const isServerErrorReason = (reason: string): reason is ServerErrorReason =>
  Object.hasOwn(SERVER_ERRORS, reason);

/** The names a text fills in, in their order. */
export const paramNames = (text: string): string[] => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]!);

/** A text with its values filled in; a field by its label. */
export function fillText(text: string, params: Readonly<Record<string, ServerErrorValue>>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => {
    const value = params[name];
    if (value === undefined) return whole;
    return typeof value === "object" ? value.label : String(value);
  });
}
