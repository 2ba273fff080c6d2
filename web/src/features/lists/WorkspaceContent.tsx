import { useMemo } from "react";
import type { CustomFieldEntry, ListDetail } from "@pylo/contract";
import { m } from "../../messages";
import type { ColumnAction } from "../../kits/tables/PeopleTable";
import { groupMembers, memberCards } from "./boardModel";
import { GroupedTables } from "./GroupedTables";
import { ListBoard } from "./ListBoard";
import { MembersContent } from "./MembersContent";
import type { AttributeActions } from "./useAttributeActions";
import { useBoardActions } from "./useBoardActions";
import type { ListDetailActions } from "./useListDetailActions";
import { useStages, type ListWorkspace } from "./useListWorkspace";
import { customColumns, layoutOf } from "./viewsModel";

interface Props {
  list: ListDetail;
  /** No page of members has answered yet: `list` holds none. */
  loading: boolean;
  ws: ListWorkspace;
  fields: readonly CustomFieldEntry[];
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
  actions: ListDetailActions;
  attributes: AttributeActions;
  onColumnAction: (key: string, action: ColumnAction) => void;
}

/** The members as the board, as grouped tables, or as the paged table. */
export function WorkspaceContent(props: Props) {
  const { list, loading, ws, fields, selected, onSelected, actions, attributes, onColumnAction } = props;
  if (layoutOf(ws.view) === "board" || ws.grouping) {
    // The board and grouped tables come with their members; the paged table is laid out before them.
    return loading ? null : <WholeContent {...props} />;
  }
  return (
    <MembersContent
      list={list}
      loading={loading}
      ws={ws}
      columns={customColumns(ws.config)}
      fields={fields}
      selected={selected}
      onSelected={onSelected}
      actions={actions}
      attributes={attributes}
      onColumnAction={onColumnAction}
    />
  );
}

/** Every member at once, in groups: the board or the grouped tables. */
function WholeContent({ list, ws, selected, onSelected, actions }: Props) {
  const board = useBoardActions(list.id);
  const layout = layoutOf(ws.view);
  const stages = useStages(list.id).data;
  const empty = layout === "board" && ws.grouping === "stage" ? m.board_no_stage() : m.board_not_set();
  const cards = useMemo(() => (stages ? memberCards(list, stages.assignments) : []), [list, stages]);
  // Only the cards on their way to another stage become new objects: the others are not drawn again.
  const groups = useMemo(() => {
    if (!stages) return [];
    const placed = cards.map((card) =>
      board.moving.has(card.id) ? { ...card, stageId: board.moving.get(card.id) ?? null } : card,
    );
    return groupMembers(placed, ws.grouping, stages.stages, empty);
  }, [cards, stages, board.moving, ws.grouping, empty]);

  if (layout === "board") return <ListBoard list={list} ws={ws} groups={groups} board={board} actions={actions} />;
  return <GroupedTables list={list} groups={groups} selected={selected} onSelected={onSelected} />;
}
