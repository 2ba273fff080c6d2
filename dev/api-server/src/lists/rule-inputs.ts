import { SHARING_TABLES } from "../access";

// A Smart List keeps the members its rule selected when they were last worked out. Any write to
// what a rule reads marks every Smart List's members stale, so that the next read works them out
// again (see isStale) and a person tagged a moment ago is a member on the list page at once, as in
// the rule's preview. Conditions on elapsed days still move with time alone: those the age limit
// of the kept members catches.

/** The tables rules (rules.ts) and the records a list shows (listShowsSql) read. */
const RULE_INPUTS = [
  "person",
  "person_email",
  "employment",
  "company",
  "person_tag",
  "tag",
  "relationship",
  "interaction",
  "custom_field",
  "custom_field_value",
  "person_link",
  ...SHARING_TABLES,
  "account_member",
  "place",
];

// Once marked, the partial index is empty, so the writes after the first cost next to nothing.
const MARK_STALE = "UPDATE list SET materialized_at = NULL WHERE kind = 'dynamic' AND materialized_at IS NOT NULL;";

export const RULE_INPUTS_MIGRATION = `
  CREATE INDEX list_fresh_smart ON list(id) WHERE kind = 'dynamic' AND materialized_at IS NOT NULL;
  ${RULE_INPUTS.flatMap((table) =>
    ["INSERT", "UPDATE", "DELETE"].map(
      (event) =>
        `CREATE TRIGGER ${table}_${event.toLowerCase()}_marks_smart_lists AFTER ${event} ON ${table}
         BEGIN ${MARK_STALE} END;`,
    ),
  ).join("\n")}
`;
