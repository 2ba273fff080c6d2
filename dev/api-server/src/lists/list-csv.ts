import type { ImportRow } from "@pylo/contract";
import type { Db } from "../db/db";
import { withRowsHeld } from "../people/network-rows";
import { listAccess, visibleCompanyIds, visiblePeople, type Who } from "../access";
import { createPerson } from "../identity";
import { memberScope } from "./boards";
import { storedValue } from "../custom-fields/custom-fields";
import { ownListForNewPeople } from "./list-members";
import { customFieldRows, type CustomFieldRow } from "./rules";
import { refusal } from "../refusal";

// A list's members as a CSV file, and people from a CSV file into a static list.

type Cell = string | number | null;

/**
 * One CSV cell. A text a spreadsheet would run as a formula gets a leading apostrophe; numbers
 * are written with a decimal comma, as the semicolon-separated German format expects.
 */
export function csvCell(value: Cell): string {
  if (value === null) return "";
  const text =
    typeof value === "number" ? String(value).replace(".", ",") : /^[=+\-@\t\r]/.test(value) ? `'${value}` : value;
  return /[";\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** A file name made of the list's name: letters, digits, dots, dashes and underscores, never hidden. */
export function csvFilename(name: string, now: Date): string {
  const base =
    name
      .normalize("NFKC")
      .replace(/[^\p{L}\p{N}._ -]+/gu, " ")
      .trim()
      .replace(/\s+/g, "-")
      .replace(/^[.-]+/, "")
      .slice(0, 80) || "liste";
  return `${base}-${now.toISOString().slice(0, 10)}.csv`;
}

interface StoredOption {
  id: string;
  label: string;
}

/** The shown value of one attribute's raw value: option labels for option ids. */
function exportValue(field: CustomFieldRow, raw: string | number | null): Cell {
  if (raw === null) return null;
  const options = JSON.parse(field.options_json) as StoredOption[];
  const label = (id: string) => options.find((o) => o.id === id)?.label ?? "";
  if (field.data_type === "select" || field.data_type === "status") return label(String(raw));
  if (field.data_type === "multi_select") return (JSON.parse(String(raw)) as string[]).map(label).join(", ");
  return field.data_type === "number" && typeof raw === "number" ? raw : String(raw);
}

/** The fixed columns' headers in each language the client speaks; a German file stays as it always was. */
const HEADERS = {
  de: {
    person: ["Name", "E-Mail", "Firma", "Rolle", "Standort", "Stufe", "Tags"],
    company: ["Name", "Website", "Stadt", "Personen", "Stufe"],
  },
  en: {
    person: ["Name", "Email", "Company", "Role", "Location", "Stage", "Tags"],
    company: ["Name", "Website", "City", "People", "Stage"],
  },
} as const;

export function exportCsv(db: Db, who: Who, listId: string, locale: keyof typeof HEADERS, now = new Date()) {
  const { list } = listAccess(db, who, listId, "read");
  const scope = memberScope(db, list, undefined);
  const person = list.subject_type === "person";
  const columns = person
    ? `x.display_name AS name,
       (SELECT email FROM person_email e WHERE e.person_id = x.id ORDER BY e.is_primary DESC LIMIT 1) AS email,
       (SELECT c.name FROM employment em JOIN company c ON c.id = em.company_id
          WHERE em.person_id = x.id AND em.is_current = 1 AND c.deleted_at IS NULL LIMIT 1) AS company,
       (SELECT em.title FROM employment em WHERE em.person_id = x.id AND em.is_current = 1 LIMIT 1) AS role,
       x.location AS location,
       (SELECT group_concat(name, ', ') FROM (SELECT t.name FROM person_tag pt JOIN tag t ON t.id = pt.tag_id
          WHERE pt.person_id = x.id ORDER BY t.name)) AS tags`
    : `x.name AS name, x.website AS website, x.hq_city AS city,
       (SELECT count(DISTINCT em.person_id) FROM employment em JOIN person pp ON pp.id = em.person_id
          WHERE em.company_id = x.id AND em.is_current = 1 AND pp.deleted_at IS NULL) AS people`;
  const rows = db
    .prepare(
      `SELECT x.id, ${columns}, (SELECT st.name FROM list_stage_assignment sa JOIN list_stage st ON st.id = sa.stage_id
         WHERE sa.list_id = m.list_id AND sa.subject_id = x.id) AS stage
       FROM ${scope.from} WHERE ${scope.where} ORDER BY x.${person ? "display_name" : "name"}, x.id`,
    )
    .all(scope.params) as Record<string, string | number | null>[];
  // Members seen only through a shared list show no contact details and none of the values that
  // belong to their card, as on the page; the list's own attributes are the list's.
  const ids = rows.map((r) => r.id as string);
  const full = new Set(person ? visiblePeople(db, who, ids).map((p) => p.id) : visibleCompanyIds(db, who, ids));
  const fields = customFieldRows(db, list.subject_type, list.home_account_id, list.id).filter(
    (f) => f.archived_at === null,
  );
  const values = fields.map((field) => {
    const read = db
      .prepare("SELECT subject_id, value FROM custom_field_value WHERE field_id = ? AND list_id = ?")
      .all(field.id, field.scope === "list" ? list.id : "") as { subject_id: string; value: string | number }[];
    return new Map(read.map((r) => [r.subject_id, r.value]));
  });
  const header = HEADERS[locale][list.subject_type];
  const lines = [[...header, ...fields.map((f) => f.label)].map(csvCell).join(";")];
  for (const r of rows) {
    const id = r.id as string;
    const base: Cell[] = person
      ? [r.name, full.has(id) ? r.email : null, r.company, r.role, r.location, r.stage, r.tags]
      : [r.name, r.website, r.city, r.people, r.stage];
    const custom = fields.map((field, i) =>
      field.scope === "record" && !full.has(id) ? null : exportValue(field, values[i]!.get(id) ?? null),
    );
    lines.push([...base, ...custom].map(csvCell).join(";"));
  }
  // The byte-order mark lets spreadsheets read the file as UTF-8.
  return { csv: `\uFEFF${lines.join("\r\n")}\r\n`, filename: csvFilename(list.name, now), rows: rows.length };
}

// ---------------------------------------------------------------- import

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** An imported text as the attribute's value, or a refusal naming the value and the attribute. */
function importValue(field: CustomFieldRow, text: string) {
  const refuse = (reason: "csv_not_number" | "csv_not_date" | "csv_not_option") =>
    refusal(reason, { value: text, field: field.label });
  switch (field.data_type) {
    case "number": {
      const n = Number(text.replace(",", "."));
      if (!Number.isFinite(n)) throw refuse("csv_not_number");
      return storedValue(field, n);
    }
    case "date": {
      const german = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
      const iso = german ? `${german[3]}-${german[2]!.padStart(2, "0")}-${german[1]!.padStart(2, "0")}` : text;
      if (!/^\d{4}-\d{2}-\d{2}$/.test(iso) || !Number.isFinite(Date.parse(iso))) throw refuse("csv_not_date");
      return storedValue(field, iso);
    }
    case "select":
    case "status": {
      const wanted = text.toLocaleLowerCase("de");
      const option = (JSON.parse(field.options_json) as StoredOption[]).find(
        (o) => o.label.toLocaleLowerCase("de") === wanted || o.id === text,
      );
      if (!option) throw refuse("csv_not_option");
      return storedValue(field, option.id);
    }
    default:
      return storedValue(field, text);
  }
}

/**
 * People from imported rows into a static person list, each made as "Kontakt anlegen" makes one: a
 * row whose mailbox (any spelling) is on one of the user's own cards adds that card, any other row
 * makes an own card, which the list shows; values go to the mapped attributes. Every row is
 * checked first, so a bad value refuses the whole file and nothing is half imported.
 */
export function importRows(db: Db, who: Who, input: { listId: string; rows: ImportRow[] }) {
  const list = ownListForNewPeople(db, who, input.listId);
  const fields = new Map(
    customFieldRows(db, "person", list.home_account_id, list.id)
      .filter((f) => f.archived_at === null && f.data_type !== "multi_select")
      .map((f) => [f.id, f]),
  );
  const prepared = input.rows.map((row) => {
    const email = row.email || undefined;
    if (email && !EMAIL.test(email)) {
      throw refusal("csv_bad_email", { email, name: row.name });
    }
    const values = Object.entries(row.values ?? {}).flatMap(([fieldId, text]) => {
      const field = fields.get(fieldId);
      if (!field) throw refusal("csv_field_gone");
      const value = importValue(field, text.trim());
      return value === null ? [] : [{ field, value }];
    });
    return { name: row.name, email, values };
  });
  const now = Date.now();
  const addMember = db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
  const writeValue = db.prepare(
    `INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at)
     VALUES (@field, @subject, @list, @value, @user, @now)
     ON CONFLICT (field_id, subject_id, list_id) DO UPDATE SET value = @value, updated_by = @user, updated_at = @now`,
  );
  return withRowsHeld(db, () => {
    let created = 0;
    let matched = 0;
    for (const row of prepared) {
      const person = createPerson(db, who, { displayName: row.name, email: row.email });
      if (person.matched && !person.claimed) matched++;
      else created++;
      addMember.run(list.id, person.id, now);
      for (const { field, value } of row.values) {
        const valueList = field.scope === "list" ? list.id : "";
        writeValue.run({ field: field.id, subject: person.id, list: valueList, value, user: who.userId, now });
      }
    }
    db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(now, list.id);
    return { imported: created + matched, created, matched };
  });
}
