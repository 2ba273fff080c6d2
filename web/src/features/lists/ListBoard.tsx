import { useId, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { isBoardStage, type ListDetail } from "@pylo/contract";
import { formatNumber, m } from "../../messages";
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
        <StageAdder
          busy={board.createStage.isPending}
          taken={stages.data?.stages.map((s) => s.name) ?? []}
          onAdd={(name) => board.createStage.mutateAsync(name)}
        />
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
                      {formatNumber(stat.sum)}
                    </span>
                  )}
                  {stat?.avgDays != null && (
                    <span className={styles.columnDays}>{m.board_avg_days({ days: formatNumber(stat.avgDays) })}</span>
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
                        actions.quickAdd.mutateAsync({
                          ...person,
                          ...(group.stageId ? { stageId: group.stageId } : {}),
                        })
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

interface StageAdderProps {
  busy: boolean;
  /** The names of the board's stages: a second one of a name is refused here, as the server does. */
  taken: readonly string[];
  /** Rejects when the stage was not created (the caller says why); the field then keeps the name. */
  onAdd: (name: string) => Promise<unknown>;
}

const sameName = (a: string, b: string) => a.trim().toLocaleLowerCase() === b.trim().toLocaleLowerCase();

function StageAdder({ busy, taken, onAdd }: StageAdderProps) {
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const errorId = useId();
  const add = async () => {
    const wanted = name.trim();
    if (!wanted || busy) return;
    if (taken.some((stage) => sameName(stage, wanted))) {
      setError(m.board_stage_exists({ name: wanted }));
      return;
    }
    try {
      await onAdd(wanted);
      setName("");
    } catch {
      // The toast of the failed call says why; the name stays to be corrected.
    }
  };
  return (
    <div className={styles.stageAdder}>
      <input
        className={styles.stageInput}
        aria-label={m.board_stage_name()}
        placeholder={m.board_stage_name()}
        value={name}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        onChange={(event) => {
          setName(event.target.value);
          setError(null);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") void add();
        }}
      />
      <Button
        size="sm"
        variant="secondary"
        icon={<IconPlus size={14} />}
        loading={busy}
        disabled={!name.trim()}
        onClick={() => void add()}
      >
        {m.board_add_stage()}
      </Button>
      {error && (
        <p id={errorId} role="alert" className={styles.fieldError}>
          {error}
        </p>
      )}
    </div>
  );
}
