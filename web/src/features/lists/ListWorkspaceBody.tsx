import { useMutation, useQueryClient } from "@tanstack/react-query";
import type { ListDetail } from "@pylo/contract";
import { apiClient, apiQueryUtils } from "../../api";
import { formatCount, m } from "../../messages";
import { Button, IconLock, IconRefresh, IconTrash } from "../../ui";
import type { ColumnAction } from "../tables/PeopleTable";
import { FirstViewCard } from "./FirstViewCard";
import { hiddenSelected } from "./membersModel";
import { MembersContent } from "./MembersContent";
import { RuleEditor } from "./RuleEditor";
import type { ListDetailActions } from "./useListDetailActions";
import type { ListWorkspace } from "./useListWorkspace";
import { useViewActions } from "./useViewActions";
import { ViewBar } from "./ViewBar";
import { configOf, customColumns } from "./viewsModel";
import styles from "./workspace.module.css";

interface Props {
  list: ListDetail;
  ws: ListWorkspace;
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
  actions: ListDetailActions;
}

/** Everything below the header: the first-view card, or the view bar, query bar, toolbar and members. */
export function ListWorkspaceBody({ list, ws, selected, onSelected, actions }: Props) {
  const queryClient = useQueryClient();
  const viewActions = useViewActions({ listId: list.id, filter: ws.filter, sort: ws.sort, display: ws.chooseView });
  const view = ws.view;
  // Layout saves go to the displayed view; the server refuses them for a view of someone else.
  const saveLayout = useMutation({
    mutationFn: (columns: string[]) =>
      apiClient.views.update({
        id: view!.id,
        layoutConfig: { ...configOf(view), table: { ...configOf(view).table, columns } },
      }),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.views.list.key() }),
  });

  if (!ws.views.data) return null;
  if (!view) {
    return (
      <FirstViewCard
        creating={viewActions.create.isPending}
        onCreate={(name, layout) => viewActions.create.mutate({ name, layout })}
      />
    );
  }
  const sharedIn = list.shared !== null;
  const people = list.subjectType === "person";
  const onColumnAction = (key: string, action: ColumnAction) => {
    if (action === "sort_asc" || action === "sort_desc") {
      ws.setSort({ field: key, direction: action === "sort_asc" ? "asc" : "desc" });
    } else if (action === "sort_none" || ws.sort?.field === key) {
      ws.setSort(null);
    }
    if (action === "remove") saveLayout.mutate(configOf(view).table.columns.filter((c) => c !== key));
  };
  const chosen = [...selected];
  const hidden = hiddenSelected(selected, list.members);

  return (
    <>
      <ViewBar views={ws.views.data} displayed={view} onDisplay={ws.chooseView} actions={viewActions} />
      <RuleEditor
        subject={list.subjectType}
        fields={list.fields}
        value={ws.filter}
        onChange={ws.setFilter}
        placeholder={m.lists_in_list_search()}
        count={list.filteredCount}
        onSaveAsList={people ? () => actions.saveAsListFlow(ws.filter) : undefined}
        saving={actions.saveAsList.isPending}
      />
      <div className={styles.toolbar}>
        {list.kind === "dynamic" && (
          <Button
            variant="secondary"
            size="sm"
            icon={<IconRefresh size={14} />}
            loading={actions.materialize.isPending}
            onClick={() => actions.materialize.mutate()}
          >
            {m.lists_recalculate()}
          </Button>
        )}
        {list.kind === "dynamic" && list.isMine && (
          <Button
            variant="ghost"
            size="sm"
            icon={<IconLock size={14} />}
            title={m.lists_freeze_hint()}
            loading={actions.freeze.isPending}
            onClick={() => actions.freeze.mutate()}
          >
            {m.lists_freeze()}
          </Button>
        )}
        {chosen.length > 0 && list.kind === "static" && !sharedIn && (
          <Button
            variant="secondary"
            size="sm"
            icon={<IconTrash size={14} />}
            loading={actions.removeMembers.isPending}
            onClick={() => void actions.removeFlow(chosen, hidden)}
          >
            {m.lists_remove_count({ count: formatCount(chosen.length) })}
          </Button>
        )}
      </div>
      <MembersContent
        list={list}
        ws={ws}
        columns={customColumns(view)}
        selected={selected}
        onSelected={onSelected}
        actions={actions}
        onColumnAction={onColumnAction}
      />
    </>
  );
}
