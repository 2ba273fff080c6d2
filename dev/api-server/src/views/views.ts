import { randomUUID } from "node:crypto";
import { ORPCError } from "@orpc/server";
import type { FilterGroup, LayoutConfig, ListView, SortSpec } from "@pylo/contract";
import type { Db } from "../db/db";
import { listAccess, type Who } from "../access";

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
  listAccess(db, who, input.listId, "read");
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

/** The view if the user owns it and can still read its list; others' views are refused. */
function ownView(db: Db, who: Who, id: string): ViewRow {
  const row = db.prepare("SELECT * FROM list_view WHERE id = ?").get(id) as ViewRow | undefined;
  if (row) listAccess(db, who, row.list_id, "read");
  if (!row || (row.owner_user_id !== who.userId && row.team_visible !== 1)) {
    throw new ORPCError("NOT_FOUND", { message: "Diese Ansicht gibt es nicht." });
  }
  if (row.owner_user_id !== who.userId) {
    throw new ORPCError("FORBIDDEN", { message: "Diese Ansicht gehört jemand anderem." });
  }
  return row;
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
  ownView(db, who, input.id);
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
