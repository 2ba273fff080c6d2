import type { FieldDefinition, GroupBy, LayoutConfig, ViewLayout } from "@pylo/contract";
import { fieldLabel, formatCount, m } from "../../messages";
import { useBoardStats, type BoardStatsRequest } from "./useListWorkspace";
import styles from "./board.module.css";

interface Props {
  boardStats: BoardStatsRequest;
  layout: ViewLayout;
  config: LayoutConfig;
  grouping: GroupBy;
  fields: readonly FieldDefinition[];
  onSumField: (key: string | null) => void;
  onGrouping: (groupBy: GroupBy) => void;
}

const NONE = "";

/** Above the content: members new this week, the board's sum field and the grouping. */
export function ContentToolbar({ boardStats, layout, config, grouping, fields, onSumField, onGrouping }: Props) {
  const newThisWeek = useBoardStats(boardStats).data?.newThisWeek ?? 0;
  const numbers = fields.filter((f) => f.custom && f.dataType === "number");
  const groups: { value: NonNullable<GroupBy>; label: string }[] = [
    { value: "stage", label: m.board_group_stage() },
    { value: "company", label: m.board_group_company() },
    { value: "tag", label: m.board_group_tag() },
  ];
  const thisWeek = m.board_this_week({ count: formatCount(newThisWeek) });
  return (
    <div className={styles.contentToolbar}>
      {newThisWeek > 0 && (
        <span className={styles.pill} title={thisWeek}>
          {thisWeek}
        </span>
      )}
      {layout === "board" && (
        <label className={styles.selectLabel}>
          {m.board_sum()}
          <select
            className={styles.select}
            value={config.board.sumField ?? NONE}
            onChange={(event) => onSumField(event.target.value || null)}
          >
            <option value={NONE}>{m.board_none()}</option>
            {numbers.map((f) => (
              <option key={f.key} value={f.key}>
                {fieldLabel(f)}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className={styles.selectLabel}>
        {m.board_group_by()}
        <select
          className={styles.select}
          value={grouping ?? NONE}
          onChange={(event) => onGrouping((event.target.value || null) as GroupBy)}
        >
          {layout === "table" && <option value={NONE}>{m.board_none()}</option>}
          {groups.map((g) => (
            <option key={g.value} value={g.value}>
              {g.label}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}
