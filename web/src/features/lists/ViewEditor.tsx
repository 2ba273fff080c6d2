import * as ToggleGroup from "@radix-ui/react-toggle-group";
import { useState } from "react";
import type { ViewLayout } from "@pylo/contract";
import { m } from "../../messages";
import { Button, IconCheck, IconClose, TextField } from "../../ui";
import styles from "./workspace.module.css";

interface Props {
  mode: "create" | "rename";
  initialName: string;
  layout: ViewLayout;
  onLayout: (layout: ViewLayout) => void;
  saving: boolean;
  onSave: (name: string) => void;
  onCancel: () => void;
}

/** Names a new view (with its layout) or renames the displayed one; Enter saves, Escape cancels. */
export function ViewEditor({ mode, initialName, layout, onLayout, saving, onSave, onCancel }: Props) {
  const [name, setName] = useState(initialName);
  const [error, setError] = useState("");
  const save = () => {
    if (!name.trim()) setError(m.views_name_error());
    else onSave(name.trim());
  };
  return (
    <div className={styles.viewEditor}>
      {mode === "create" && (
        <ToggleGroup.Root
          type="single"
          value={layout}
          onValueChange={(next) => (next === "table" || next === "board") && onLayout(next)}
          aria-label={m.views_type()}
          className={styles.layoutToggle}
        >
          <ToggleGroup.Item value="table" className={styles.layoutItem}>
            {m.views_table()}
          </ToggleGroup.Item>
          <ToggleGroup.Item value="board" className={styles.layoutItem}>
            {m.views_board()}
          </ToggleGroup.Item>
        </ToggleGroup.Root>
      )}
      <TextField
        className={styles.viewName}
        label={m.views_name()}
        hideLabel
        placeholder={m.views_placeholder_editor()}
        value={name}
        error={error}
        autoFocus
        onChange={(e) => {
          setName(e.target.value);
          setError("");
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
          if (e.key === "Escape") onCancel();
        }}
      />
      <Button size="sm" icon={<IconCheck size={14} />} loading={saving} onClick={save}>
        {m.lists_save()}
      </Button>
      <Button size="sm" variant="ghost" icon={<IconClose size={14} />} onClick={onCancel}>
        {m.lists_cancel()}
      </Button>
    </div>
  );
}
