import { keepPreviousData, usePrefetchQuery, useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState, useSyncExternalStore } from "react";
import { WHOLE_LIST_LIMIT, type LayoutConfig, type SortSpec } from "@pylo/contract";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import type { FilterTree } from "../../kits/filters/filterTree";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import {
  activeGrouping,
  configOf,
  customColumns,
  displayedView,
  latestSaver,
  layoutDraft,
  layoutOf,
} from "./viewsModel";
import { usePaintedAfter } from "./usePaintedAfter";

/**
 * The list page's reading side: its views, the displayed one, the current filter, sort and page,
 * and the list's page of members. Filter and sort changes are saved into the displayed view
 * unless it is read-only; saves run one after another and the latest wins.
 */
export function useListWorkspace(listId: string) {
  const views = useQuery(apiQueryUtils.views.list.queryOptions({ input: { listId } }));
  const [chosenId, setChosenId] = useState<string | null>(null);
  const view = displayedView(views.data, chosenId);
  const [filter, setFilterState] = useState<FilterTree>(undefined);
  const [sort, setSortState] = useState<SortSpec | null>(null);
  const [offset, setOffset] = useState(0);
  const [shownViewId, setShownViewId] = useState<string | null>(null);

  // Taking over a newly displayed view's filter and sort happens in the same render, so no page
  // is ever asked for with the previous view's filter.
  if ((view?.id ?? null) !== shownViewId) {
    setShownViewId(view?.id ?? null);
    setFilterState(view?.extraFilter ?? undefined);
    setSortState(view?.sort ?? null);
    setOffset(0);
  }

  const queryClient = useQueryClient();
  const viewId = view?.id;
  const readOnly = view?.readOnly ?? true;
  const draft = useMemo(
    () =>
      layoutDraft(
        viewId && !readOnly
          ? async (layoutConfig: LayoutConfig) => {
              await apiClient.views.update({ id: viewId, layoutConfig });
              await queryClient.invalidateQueries({ queryKey: apiQueryUtils.views.list.key() });
            }
          : null,
        () => toast.error(m.lists_save_error()),
      ),
    [viewId, readOnly, queryClient],
  );
  const config = useSyncExternalStore(draft.subscribe, draft.current) ?? configOf(view);
  const grouping = activeGrouping(view, config);
  // A board or grouped table shows every member it counts, not one page of them.
  const whole = layoutOf(view) === "board" || grouping !== null;

  const columns = customColumns(config);
  const list = useQuery({
    ...apiQueryUtils.lists.get.queryOptions({
      input: {
        id: listId,
        limit: whole ? WHOLE_LIST_LIMIT : PAGE_SIZE,
        offset: whole ? 0 : offset,
        ...(columns.length ? { columns } : {}),
        ...(filter ? { filter } : {}),
        ...(sort ? { sort } : {}),
      },
    }),
    placeholderData: keepPreviousData,
  });

  const sumField = view ? (config.board.sumField ?? undefined) : undefined;
  // Asked for with the page, read only where they are shown: answering after the members, they
  // render those parts again, not the page.
  usePrefetchQuery(apiQueryUtils.lists.stages.queryOptions({ input: { listId } }));
  // What waits for the members waits for their paint, too: sending it is work of its own.
  const membersShown = usePaintedAfter(list.data !== undefined || list.isError);
  const boardStats: BoardStatsRequest = {
    input: { listId, ...(sumField ? { sumField } : {}), ...(filter ? { filter } : {}) },
    // Asked for once the members are shown, so that its answer does not render the page before them.
    enabled: views.data !== undefined && list.data !== undefined && membersShown,
  };

  // One saver per view, so that a change of view never drops the last change of the previous one.
  const saver = useMemo(
    () =>
      latestSaver(
        async (change: { extraFilter?: FilterTree | null; sort?: SortSpec | null }) => {
          if (!viewId) return;
          await apiClient.views.update({ id: viewId, ...change });
          await queryClient.invalidateQueries({ queryKey: apiQueryUtils.views.list.key() });
        },
        () => toast.error(m.lists_save_error()),
      ),
    [viewId, queryClient],
  );
  const saveIntoView = (change: { extraFilter?: FilterTree | null; sort?: SortSpec | null }) => {
    if (view && !view.readOnly) void saver(change);
  };

  return {
    views,
    view,
    chooseView: setChosenId,
    config,
    grouping,
    whole,
    changeLayout: draft.change,
    boardStats,
    filter,
    sort,
    offset,
    setOffset,
    list,
    /** The first answer of the members, or its refusal, has been painted. */
    membersShown,
    setFilter(next: FilterTree) {
      setFilterState(next);
      setOffset(0);
      saveIntoView({ extraFilter: next ?? null });
    },
    setSort(next: SortSpec | null) {
      setSortState(next);
      setOffset(0);
      saveIntoView({ sort: next });
    },
  };
}

export type ListWorkspace = ReturnType<typeof useListWorkspace>;

/** The figures of the board and toolbar for the page's filter and sum field, once the views are known. */
export interface BoardStatsRequest {
  input: { listId: string; sumField?: string; filter?: FilterTree };
  enabled: boolean;
}

export function useBoardStats({ input, enabled }: BoardStatsRequest) {
  return useQuery({
    ...apiQueryUtils.lists.boardStats.queryOptions({ input }),
    enabled,
    placeholderData: keepPreviousData,
  });
}

export function useStages(listId: string) {
  return useQuery(apiQueryUtils.lists.stages.queryOptions({ input: { listId } }));
}
