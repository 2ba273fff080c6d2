import { useState } from "react";
import type { ViewLayout } from "@pylo/contract";
import { m } from "../../messages";
import { Button, Card, IconBoard, IconCheck, IconTable, TextField } from "../../ui";
import { ChoiceTile } from "./ChoiceTile";
import styles from "./workspace.module.css";

interface Props {
  creating: boolean;
  onCreate: (name: string, layout: ViewLayout) => void;
}

/** What a list without a view shows: a choice of table or board, then the view's name. */
export function FirstViewCard({ creating, onCreate }: Props) {
  const [layout, setLayout] = useState<ViewLayout | null>(null);
  const [name, setName] = useState("");
  const [error, setError] = useState("");
  const submit = () => {
    if (!layout) return;
    if (!name.trim()) setError(m.views_name_error());
    else onCreate(name.trim(), layout);
  };
  return (
    <Card title={m.views_first_title()}>
      <div className={styles.firstView}>
        <p className={styles.hint}>{m.views_first_text()}</p>
        <div className={styles.choiceTiles}>
          <ChoiceTile
            icon={<IconTable size={20} />}
            title={m.views_table()}
            text={m.views_table_hint()}
            chosen={layout === "table"}
            onChoose={() => setLayout("table")}
          />
          <ChoiceTile
            icon={<IconBoard size={20} />}
            title={m.views_board()}
            text={m.views_board_hint()}
            chosen={layout === "board"}
            onChoose={() => setLayout("board")}
          />
        </div>
        {layout && (
          <div className={styles.nameRow}>
            <TextField
              className={styles.viewName}
              label={m.views_name()}
              placeholder={layout === "board" ? m.views_placeholder_board() : m.views_placeholder_table()}
              value={name}
              error={error}
              autoFocus
              onChange={(e) => {
                setName(e.target.value);
                setError("");
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") submit();
              }}
            />
            <Button icon={<IconCheck size={16} />} loading={creating} onClick={submit}>
              {m.views_create()}
            </Button>
          </div>
        )}
      </div>
    </Card>
  );
}
