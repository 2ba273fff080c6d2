import * as ToggleGroup from "@radix-ui/react-toggle-group";
import { m } from "../messages";
import { IconGrid, IconList } from "./icons";
import styles from "./ViewToggle.module.css";

export type ViewMode = "table" | "grid";

export type ViewToggleProps = {
  value: ViewMode;
  onChange: (value: ViewMode) => void;
};

export function ViewToggle({ value, onChange }: ViewToggleProps) {
  return (
    <ToggleGroup.Root
      type="single"
      value={value}
      // The group reports "" when the active button is pressed again; the view stays as it is.
      onValueChange={(next) => {
        if ((next === "table" || next === "grid") && next !== value) onChange(next);
      }}
      aria-label={m.ui_view_toggle_label()}
      className={styles.group}
    >
      <ToggleGroup.Item value="table" aria-label={m.ui_view_toggle_table()} className={styles.item}>
        <IconList size={16} />
      </ToggleGroup.Item>
      <ToggleGroup.Item value="grid" aria-label={m.ui_view_toggle_grid()} className={styles.item}>
        <IconGrid size={16} />
      </ToggleGroup.Item>
    </ToggleGroup.Root>
  );
}
