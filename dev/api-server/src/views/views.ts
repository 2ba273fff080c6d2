import { randomUUID } from "node:crypto";
import type { FilterGroup, LayoutConfig, ListView, SortSpec } from "@pylo/contract";
import type { Db } from "../db/db";
import { listAccess, type ListRow, type Who } from "../access";
import { numberField } from "../lists/boards";
import { listRuleContext } from "../lists/lists";
import { orderSql } from "../lists/list-members";
import { fieldCatalogue, Params, ruleSql } from "../lists/rules";
import { refusal } from "../refusal";

// Saved views of a list: each user's own, plus the ones colleagues made visible to the team.

interface ViewRow {
  id: string;
  list_id: string;
  owner_user_id: string;
  name: string;
  default_layout: "table" | "board";
  layout_json: string | null;
  extra_filter_json: string | null;
  sort_json: string | null;
  team_visible: number;
}

const parse = <T>(json: string | null): T | null => (json === null ? null : (JSON.parse(json) as T));

export function listViews(db: Db, who: Who, listId: string): ListView[] {
  listAccess(db, who, listId, "read");
  const rows = db
    .prepare(
      `SELECT * FROM list_view WHERE list_id = ? AND (owner_user_id = ? OR team_visible = 1)
       ORDER BY created_at, name`,
    )
    .all(listId, who.userId) as ViewRow[];
  return rows.map((r) => ({
    id: r.id,
    name: r.name,
    defaultLayout: r.default_layout,
    layoutConfig: parse<LayoutConfig>(r.layout_json),
    extraFilter: parse<FilterGroup>(r.extra_filter_json),
    sort: parse<SortSpec>(r.sort_json),
    teamVisible: r.team_visible === 1,
    isMine: r.owner_user_id === who.userId,
    // A colleague's view is shown as it is; its owner alone changes it.
    readOnly: r.owner_user_id !== who.userId,
  }));
}

/**
 * Refuses, with the rule engine's own reason, a filter, sort or board sum the list cannot run: a
 * view is opened with them, and one that cannot run would fail every time its list is read. The
 * sum the view has already is not asked again, so a change of columns never hangs on it.
 */
function checkRunnable(
  db: Db,
  list: ListRow,
  view: { extraFilter?: FilterGroup | null; sort?: SortSpec | null; layoutConfig?: LayoutConfig },
  keptSumField: string | null = null,
) {
  const catalogue = fieldCatalogue(db, list.subject_type, listRuleContext(db, list), list.id);
  const p = new Params();
  if (view.extraFilter) ruleSql(db, catalogue, view.extraFilter, "x", p);
  if (view.sort) orderSql(catalogue, list.subject_type, view.sort, p);
  const sumField = view.layoutConfig?.board.sumField;
  if (sumField && sumField !== keptSumField) numberField(catalogue, sumField);
}

export function createView(
  db: Db,
  who: Who,
  input: {
    listId: string;
    name: string;
    defaultLayout: "table" | "board";
    layoutConfig: LayoutConfig;
    extraFilter?: FilterGroup;
    sort?: SortSpec;
  },
) {
  const { list } = listAccess(db, who, input.listId, "read");
  checkRunnable(db, list, input);
  const id = randomUUID();
  const now = Date.now();
  db.prepare(
    `INSERT INTO list_view (id, list_id, owner_user_id, name, default_layout, layout_json, extra_filter_json, sort_json,
       team_visible, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)`,
  ).run(
    id,
    input.listId,
    who.userId,
    input.name,
    input.defaultLayout,
    JSON.stringify(input.layoutConfig),
    input.extraFilter ? JSON.stringify(input.extraFilter) : null,
    input.sort ? JSON.stringify(input.sort) : null,
    now,
    now,
  );
  return { id, name: input.name };
}

/** A view the user owns, with its list the user can still read; others' views are refused. */
function ownView(db: Db, who: Who, id: string): { row: ViewRow; list: ListRow } {
  const row = db.prepare("SELECT * FROM list_view WHERE id = ?").get(id) as ViewRow | undefined;
  if (!row) throw refusal("view_missing");
  const { list } = listAccess(db, who, row.list_id, "read");
  if (row.owner_user_id !== who.userId && row.team_visible !== 1) throw refusal("view_missing");
  if (row.owner_user_id !== who.userId) {
    throw refusal("view_foreign");
  }
  return { row, list };
}

export function updateView(
  db: Db,
  who: Who,
  input: {
    id: string;
    name?: string;
    teamVisible?: boolean;
    layoutConfig?: LayoutConfig;
    extraFilter?: FilterGroup | null;
    sort?: SortSpec | null;
  },
) {
  const { row, list } = ownView(db, who, input.id);
  checkRunnable(db, list, input, parse<LayoutConfig>(row.layout_json)?.board.sumField);
  const sets: string[] = [];
  const params: Record<string, unknown> = { id: input.id, now: Date.now() };
  const set = (column: string, value: unknown) => {
    sets.push(`${column} = @${column}`);
    params[column] = value;
  };
  if (input.name !== undefined) set("name", input.name);
  if (input.teamVisible !== undefined) set("team_visible", input.teamVisible ? 1 : 0);
  if (input.layoutConfig !== undefined) set("layout_json", JSON.stringify(input.layoutConfig));
  if (input.extraFilter !== undefined) set("extra_filter_json", input.extraFilter && JSON.stringify(input.extraFilter));
  if (input.sort !== undefined) set("sort_json", input.sort && JSON.stringify(input.sort));
  db.prepare(`UPDATE list_view SET ${sets.join(", ")}, updated_at = @now WHERE id = @id`).run(params);
  return {};
}

export function removeView(db: Db, who: Who, id: string) {
  ownView(db, who, id);
  db.prepare("DELETE FROM list_view WHERE id = ?").run(id);
  return {};
}
