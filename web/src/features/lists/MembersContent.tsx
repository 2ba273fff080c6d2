import type { CompanyMember, ListDetail, PersonMember } from "@pylo/contract";
import { useNavigate } from "@tanstack/react-router";
import { m } from "../../messages";
import { CompanyTable } from "../tables/CompanyTable";
import { Pagination } from "../tables/Pagination";
import { PAGE_SIZE } from "../tables/pagination";
import { PeopleTable, type ColumnAction } from "../tables/PeopleTable";
import { companyRow, extraColumns, personRow } from "./membersModel";
import { QuickAddPerson } from "./QuickAddPerson";
import type { ListDetailActions } from "./useListDetailActions";
import type { ListWorkspace } from "./useListWorkspace";
import styles from "./workspace.module.css";

interface Props {
  list: ListDetail;
  ws: ListWorkspace;
  columns: readonly string[];
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
  actions: ListDetailActions;
  onColumnAction: (key: string, action: ColumnAction) => void;
}

/** The members of the current page as the company or people table, with pager and inline creation. */
export function MembersContent({ list, ws, columns, selected, onSelected, actions, onColumnAction }: Props) {
  const navigate = useNavigate();
  const fetching = ws.list.isFetching;
  const sharedIn = list.shared !== null;
  const people = list.subjectType === "person";
  const pager = (
    <Pagination
      total={list.filteredCount}
      offset={ws.offset}
      limit={PAGE_SIZE}
      currentCount={list.members.length}
      busy={fetching}
      onOffsetChange={ws.setOffset}
      unitLabel={people ? m.lists_subject_people() : m.lists_subject_companies()}
    />
  );
  const empty =
    list.members.length === 0 ? (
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
        people={(list.members as PersonMember[]).map((member) => personRow(member, list.fields))}
        totalCount={list.filteredCount}
        selected={selected}
        onSelectedChange={onSelected}
        onOpenPerson={sharedIn ? undefined : openPerson}
        onRowAction={(id, action) => {
          if (action === "open" && !sharedIn) openPerson(id);
          if (action === "delete") removeOne(id);
        }}
        showCompany
        showTags
        extraColumns={extraColumns(columns, list.fields)}
        sort={ws.sort}
        onColumnAction={onColumnAction}
        footer={
          <>
            {list.kind === "static" && !sharedIn && (
              <QuickAddPerson busy={actions.quickAdd.isPending} onCreate={(p) => actions.quickAdd.mutate(p)} />
            )}
            {pager}
          </>
        }
      />
    </>
  );
}
