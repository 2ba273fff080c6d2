import type { CompanyMember, CustomFieldEntry, ListDetail, PersonMember } from "@pylo/contract";
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useMemo, type ReactNode } from "react";
import { counted, m } from "../../messages";
import { AddColumnButton } from "../../kits/filters/AddColumnButton";
import { CompanyTable } from "../../kits/tables/CompanyTable";
import { Pagination } from "../../kits/tables/Pagination";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { EMPTY_CELL, PeopleTable, type ColumnAction, type PeopleTableRow } from "../../kits/tables/PeopleTable";
import { TableSkeleton } from "../../kits/tables/TableSkeleton";
import { CellEditor } from "./CellEditor";
import { companyRow, displayValue, extraColumns, personRow } from "./membersModel";
import { QuickAddPerson } from "./QuickAddPerson";
import type { AttributeActions } from "./useAttributeActions";
import type { ListDetailActions } from "./useListDetailActions";
import type { ListWorkspace } from "./useListWorkspace";
import styles from "./workspace.module.css";

interface Props {
  list: ListDetail;
  /** No page of members has answered yet. */
  loading: boolean;
  ws: ListWorkspace;
  columns: readonly string[];
  fields: readonly CustomFieldEntry[];
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
  actions: ListDetailActions;
  attributes: AttributeActions;
  onColumnAction: (key: string, action: ColumnAction) => void;
}

/** The members of the current page as the company or people table, with pager and inline creation. */
export function MembersContent(props: Props) {
  const { list, loading, ws, columns, fields, selected, onSelected, actions, attributes, onColumnAction } = props;
  const navigate = useNavigate();
  const fetching = ws.list.isFetching;
  const sharedIn = list.shared !== null;
  const people = list.subjectType === "person";
  const rows = usePersonRows(list, columns, fields, sharedIn, attributes);
  // People wait for their rows in the table itself, laid out and with its columns fitted.
  const waiting = loading || (fetching && list.members.length === 0);
  if (waiting && !people) {
    // Still while the first page is on its way: a pulsing skeleton keeps a software-composited window drawing.
    if (loading) return <p className={styles.empty}>{m.lists_loading()}</p>;
    return (
      <TableSkeleton withCheckbox columns={[m.lists_col_company(), m.lists_col_people(), m.lists_col_location()]} />
    );
  }
  const pager = (
    <Pagination
      total={list.filteredCount}
      offset={ws.offset}
      limit={PAGE_SIZE}
      currentCount={list.members.length}
      busy={fetching}
      onOffsetChange={ws.setOffset}
      unitLabel={people ? m.lists_subject_people() : m.lists_subject_companies()}
      countLabel={(n) => (people ? m.lists_count_people(counted(n)) : m.lists_count_companies(counted(n)))}
    />
  );
  const empty =
    list.members.length === 0 && !waiting ? (
      <p className={styles.empty}>
        {list.kind === "dynamic" ? m.lists_empty_smart() : people ? m.lists_empty_people() : m.lists_empty_companies()}
      </p>
    ) : null;
  const removeOne = (id: string) => void actions.removeFlow([id]);

  if (!people) {
    return (
      <>
        {empty}
        <CompanyTable
          companies={(list.members as CompanyMember[]).map(companyRow)}
          totalCount={list.filteredCount}
          selected={selected}
          onSelectedChange={onSelected}
          showRowMenu={list.can.removeMembers}
          onOpenCompany={
            sharedIn ? undefined : (companyId) => void navigate({ to: "/companies/$companyId", params: { companyId } })
          }
          onRowAction={(id, action) => {
            if (action === "open" && !sharedIn)
              void navigate({ to: "/companies/$companyId", params: { companyId: id } });
            if (action === "delete") removeOne(id);
          }}
          footer={pager}
        />
      </>
    );
  }
  const openPerson = (personId: string) => void navigate({ to: "/personen/$personId", params: { personId } });
  return (
    <>
      {empty}
      <PeopleTable
        people={rows.people}
        loading={waiting}
        totalCount={waiting ? undefined : list.filteredCount}
        selected={selected}
        onSelectedChange={onSelected}
        onOpenPerson={sharedIn ? undefined : openPerson}
        showRowMenu={!sharedIn}
        onRowAction={(id, action) => {
          if (action === "open" && !sharedIn) openPerson(id);
          if (action === "make_company") void actions.makeCompanyFlow(id);
          if (action === "delete") removeOne(id);
        }}
        showCompany
        showTags
        extraColumns={rows.extraColumns}
        sort={ws.sort}
        onColumnAction={onColumnAction}
        addColumnSlot={
          list.can.edit ? (
            <AddColumnButton
              busy={attributes.create.isPending}
              onCreate={(definition) => attributes.create.mutate({ definition, asColumn: true })}
            />
          ) : undefined
        }
        renderExtraCell={rows.renderExtraCell}
        footer={
          !waiting && (
            <>
              {list.can.addMembers && (
                <QuickAddPerson busy={actions.quickAdd.isPending} onCreate={(p) => actions.quickAdd.mutateAsync(p)} />
              )}
              {pager}
            </>
          )
        }
      />
    </>
  );
}

/**
 * The page's people as table rows, their extra columns and cells. They stay the same objects until
 * the members, the attributes or a save's state change, so that the rows skip the page's other
 * renders (each answer arriving after the members' renders the page again).
 */
function usePersonRows(
  list: ListDetail,
  columns: readonly string[],
  fields: readonly CustomFieldEntry[],
  sharedIn: boolean,
  attributes: AttributeActions,
) {
  const { members, fields: listFields } = list;
  const { isPending: saving, mutate: save } = attributes.setValue;
  // Called on every list, as hooks are; a company list's members are no people.
  const people = useMemo(
    () =>
      list.subjectType === "person"
        ? (members as PersonMember[]).map((member) => personRow(member, listFields, list.can))
        : [],
    [list.subjectType, members, listFields, list.can],
  );
  const byId = useMemo(() => new Map((members as PersonMember[]).map((member) => [member.id, member])), [members]);
  const columnsShown = useMemo(() => extraColumns(columns, listFields), [columns, listFields]);
  const renderExtraCell = useCallback(
    (row: PeopleTableRow, key: string): ReactNode => {
      const field = sharedIn
        ? undefined
        : listFields.some((f) => f.key === key)
          ? fields.find((f) => `custom.${f.id}` === key)
          : undefined;
      if (!field) return row.custom?.[key] ?? EMPTY_CELL;
      const raw = byId.get(row.id)?.custom[key];
      return (
        <CellEditor
          field={field}
          raw={raw}
          display={displayValue(
            listFields.find((f) => f.key === key),
            raw ?? null,
          )}
          busy={saving}
          onSave={(value) => save({ fieldId: field.id, subjectId: row.id, value })}
        />
      );
    },
    [sharedIn, listFields, fields, byId, saving, save],
  );
  return { people, extraColumns: columnsShown, renderExtraCell };
}
