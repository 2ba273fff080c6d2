import { useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { isBoardStage, type ListDetail } from "@pylo/contract";
import { m } from "../../messages";
import { Button, Card, IconPlus } from "../../ui";
import { NO_GROUP, type CardGroup } from "./boardModel";
import { KanbanBoard } from "./KanbanBoard";
import { QuickAddPerson } from "./QuickAddPerson";
import type { BoardActions } from "./useBoardActions";
import type { ListDetailActions } from "./useListDetailActions";
import { useBoardStats, useStages, type ListWorkspace } from "./useListWorkspace";
import styles from "./board.module.css";

interface Props {
  list: ListDetail;
  ws: ListWorkspace;
  groups: readonly CardGroup[];
  board: BoardActions;
  actions: ListDetailActions;
}

const sumFormat = new Intl.NumberFormat("de-DE");

/** The board layout: the stage adder, then the columns with their figures and quick add. */
export function ListBoard({ list, ws, groups, board, actions }: Props) {
  const navigate = useNavigate();
  const byStage = isBoardStage("board", ws.grouping);
  const boardStats = useBoardStats(ws.boardStats);
  const stages = useStages(list.id);
  const stats = new Map((boardStats.data?.stats ?? []).map((s) => [s.stageId, s]));
  const noStages = (stages.data?.stages.length ?? 0) === 0;
  const quickAdd = byStage && list.can.addMembers && list.subjectType === "person";

  const open = (id: string) =>
    list.subjectType === "company"
      ? void navigate({ to: "/companies/$companyId", params: { companyId: id } })
      : void navigate({ to: "/personen/$personId", params: { personId: id } });

  return (
    <>
      {list.can.changeStages && (
        <StageAdder busy={board.createStage.isPending} onAdd={(name) => board.createStage.mutate(name)} />
      )}
      {noStages && list.members.length === 0 ? (
        <Card>
          <p className={styles.muted}>{m.board_no_stages()}</p>
        </Card>
      ) : (
        <>
          {!byStage && <p className={styles.status}>{m.board_drag_hint()}</p>}
          <KanbanBoard
            groups={groups}
            movable={byStage && list.can.changeStages}
            onOpen={open}
            onMove={(subjectId, key) => board.moveToStage.mutate({ subjectId, stageId: key === NO_GROUP ? null : key })}
            columnHead={(group) => {
              const stat = byStage && group.stageId ? stats.get(group.stageId) : undefined;
              if (stat?.sum == null && stat?.avgDays == null) return null;
              return (
                <span className={styles.columnStats}>
                  {stat?.sum != null && (
                    <span className={styles.columnSum} title={m.board_sum()}>
                      {sumFormat.format(stat.sum)}
                    </span>
                  )}
                  {stat?.avgDays != null && (
                    <span className={styles.columnDays}>
                      {m.board_avg_days({ days: sumFormat.format(stat.avgDays) })}
                    </span>
                  )}
                </span>
              );
            }}
            columnFooter={
              quickAdd
                ? (group) => (
                    <QuickAddPerson
                      compact
                      busy={actions.quickAdd.isPending}
                      onCreate={(person) =>
                        actions.quickAdd.mutate({ ...person, ...(group.stageId ? { stageId: group.stageId } : {}) })
                      }
                    />
                  )
                : undefined
            }
          />
        </>
      )}
    </>
  );
}

function StageAdder({ busy, onAdd }: { busy: boolean; onAdd: (name: string) => void }) {
  const [name, setName] = useState("");
  const add = () => {
    if (!name.trim()) return;
    onAdd(name.trim());
    setName("");
  };
  return (
    <div className={styles.stageAdder}>
      <input
        className={styles.stageInput}
        aria-label={m.board_stage_name()}
        placeholder={m.board_stage_name()}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") add();
        }}
      />
      <Button
        size="sm"
        variant="secondary"
        icon={<IconPlus size={14} />}
        loading={busy}
        disabled={!name.trim()}
        onClick={add}
      >
        {m.board_add_stage()}
      </Button>
    </div>
  );
}
