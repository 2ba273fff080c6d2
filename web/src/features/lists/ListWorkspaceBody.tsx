import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { TABLE_COLUMN_LIMIT, type ListDetail } from "@pylo/contract";
import { apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { formatCount, m } from "../../messages";
import type { ColumnAction } from "../../kits/tables/PeopleTable";
import { AttributesCard } from "./AttributesCard";
import { ContentToolbar } from "./ContentToolbar";
import { FirstViewCard } from "./FirstViewCard";
import { ImportCard } from "./ImportCard";
import { MembersToolbar } from "./MembersToolbar";
import { RuleEditor } from "./RuleEditor";
import { useAttributeActions } from "./useAttributeActions";
import { useCsvActions } from "./useCsvActions";
import type { ListDetailActions } from "./useListDetailActions";
import type { ListHead } from "./useListHead";
import type { ListWorkspace } from "./useListWorkspace";
import { useViewActions } from "./useViewActions";
import { ViewBar } from "./ViewBar";
import { layoutOf, withColumn, withGrouping } from "./viewsModel";
import { WorkspaceContent } from "./WorkspaceContent";
import boardStyles from "./board.module.css";
import styles from "./workspace.module.css";

interface Props {
  list: ListHead;
  /** The list's fields, once a page has told them. */
  fields: ListDetail["fields"] | undefined;
  ws: ListWorkspace;
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
  actions: ListDetailActions;
}

/**
 * Everything below the header: the first-view card, or the view bar, query bar, toolbars, cards
 * and members. All but the members are there before the page of members answers, and stay if it
 * is refused, with the reason at the filter.
 */
export function ListWorkspaceBody({ list, fields: listFields, ws, selected, onSelected, actions }: Props) {
  const page = ws.list.data;
  const refused = ws.list.isError ? ws.list.error : null;
  const shown: ListDetail = useMemo(
    () => page ?? { ...list, fields: listFields ?? [], filteredCount: 0, members: [] },
    [page, list, listFields],
  );
  const [attributesOpen, setAttributesOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const viewActions = useViewActions({ listId: list.id, filter: ws.filter, sort: ws.sort, display: ws.chooseView });
  const fields = useQuery(
    apiQueryUtils.customFields.list.queryOptions({ input: { subjectType: list.subjectType, listId: list.id } }),
  );
  const lists = useQuery(apiQueryUtils.lists.list.queryOptions({ input: {} }));
  const csv = useCsvActions(list.id, () => setImportOpen(false));
  const config = ws.config;
  /** Shows or hides a column at once; the column limit is checked before anything is saved. */
  const setColumn = (key: string, shown: boolean) => {
    const next = withColumn(config, key, shown);
    if (next) ws.changeLayout(next);
    else toast.error(m.board_columns_limit({ max: String(TABLE_COLUMN_LIMIT) }));
  };
  const attributes = useAttributeActions({
    listId: list.id,
    subject: list.subjectType,
    fields: fields.data ?? [],
    clearSelection: () => onSelected(new Set()),
    showColumn: (key) => setColumn(key, true),
  });

  const view = ws.view;
  if (!ws.views.data) return null;
  if (!view) {
    return (
      <FirstViewCard
        creating={viewActions.create.isPending}
        onCreate={(name, layout) => viewActions.create.mutate({ name, layout })}
      />
    );
  }
  const people = list.subjectType === "person";
  const canImport = people && list.can.addMembers;
  const onColumnAction = (key: string, action: ColumnAction) => {
    if (action === "sort_asc" || action === "sort_desc") {
      ws.setSort({ field: key, direction: action === "sort_asc" ? "asc" : "desc" });
    } else if (action === "sort_none" || ws.sort?.field === key) {
      ws.setSort(null);
    }
    if (action === "remove") setColumn(key, false);
  };

  return (
    <>
      <ViewBar
        views={ws.views.data}
        displayed={view}
        onDisplay={ws.chooseView}
        actions={viewActions}
        exporting={csv.exportCsv.isPending}
        onExport={() => csv.exportCsv.mutate()}
        onImport={canImport ? () => setImportOpen((open) => !open) : undefined}
      />
      <RuleEditor
        subject={list.subjectType}
        // Handed on once the members are painted: the deck they change is drawn after them.
        fields={ws.membersShown ? listFields : undefined}
        value={ws.filter}
        onChange={ws.setFilter}
        placeholder={m.lists_in_list_search()}
        count={page?.filteredCount}
        onSaveAsList={people ? () => actions.saveAsListFlow(ws.filter) : undefined}
        saving={actions.saveAsList.isPending}
        holdSuggestions={!ws.membersShown}
      />
      {refused && (
        <p className={styles.refused} role="alert">
          {m.lists_members_refused({ reason: errorText(refused, m.lists_members_refused_reason()) })}
        </p>
      )}
      <div className={boardStyles.toolbarRow}>
        <ContentToolbar
          boardStats={ws.boardStats}
          layout={layoutOf(view)}
          config={config}
          grouping={ws.grouping}
          fields={shown.fields}
          onSumField={(sumField) => ws.changeLayout({ ...config, board: { ...config.board, sumField } })}
          onGrouping={(groupBy) => ws.changeLayout(withGrouping(view, config, groupBy))}
        />
        <MembersToolbar
          list={shown}
          selected={selected}
          fields={fields.data ?? []}
          lists={lists.data ?? []}
          actions={actions}
          attributes={attributes}
          onToggleAttributes={() => setAttributesOpen((open) => !open)}
        />
      </div>
      {importOpen && canImport && (
        <ImportCard
          fields={fields.data ?? []}
          busy={csv.importRows.isPending}
          onImport={(rows) => csv.importRows.mutate(rows)}
          onClose={() => setImportOpen(false)}
        />
      )}
      {attributesOpen && (
        <AttributesCard
          fields={fields.data ?? []}
          columns={config.table.columns}
          creating={attributes.create.isPending}
          archiving={attributes.archiving}
          onCreate={
            list.can.edit ? (definition) => attributes.create.mutate({ definition, asColumn: false }) : undefined
          }
          onColumn={setColumn}
          onArchive={list.can.edit ? (id) => void attributes.archiveFlow(id) : undefined}
        />
      )}
      {ws.whole && page && page.filteredCount > page.members.length && (
        <p className={boardStyles.status} role="status">
          {m.board_capped({ shown: formatCount(page.members.length), total: formatCount(page.filteredCount) })}
        </p>
      )}
      {!refused && (
        <WorkspaceContent
          list={shown}
          loading={!page}
          ws={ws}
          fields={fields.data ?? []}
          selected={selected}
          onSelected={onSelected}
          actions={actions}
          attributes={attributes}
          onColumnAction={onColumnAction}
        />
      )}
    </>
  );
}
