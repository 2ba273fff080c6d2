import { useEffect, useRef, useState } from "react";
import { m } from "../../../messages";
import { IconPlus, TextField } from "../../../ui";
import styles from "./history.module.css";
import { NewCompanyDialog } from "./NewCompanyDialog";
import { initialOf } from "./stationRules";
import { useCompanySearch } from "./useCompanySearch";

interface Props {
  value: string;
  /** The chosen company: typed, picked from the results or created. */
  onChange: (company: string) => void;
}

/** A company field that suggests the account's companies and can create a new one. */
export function CompanyPicker({ value, onChange }: Props) {
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const { hits, loading } = useCompanySearch(value, open);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);

  const choose = (name: string) => {
    onChange(name);
    setOpen(false);
  };

  return (
    <div
      ref={box}
      className={styles.picker}
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <TextField
        label={m.history_picker_label()}
        placeholder={m.history_picker_placeholder()}
        autoFocus
        autoComplete="off"
        role="combobox"
        aria-expanded={open}
        value={value}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          onChange(event.target.value);
          setOpen(true);
        }}
      />
      {open && (
        <ul className={styles.menu} role="listbox" aria-label={m.history_picker_label()}>
          {hits.map((hit) => (
            <li key={hit.id} role="option" aria-selected={false}>
              <button type="button" className={styles.option} onClick={() => choose(hit.name)}>
                <span className={styles.optionTile} aria-hidden>
                  {initialOf(hit.name)}
                </span>
                {hit.name}
              </button>
            </li>
          ))}
          {hits.length === 0 && value.trim() !== "" && !loading && (
            <li className={styles.noMatch}>{m.history_picker_none()}</li>
          )}
          <li role="separator">
            <hr className={styles.rule} />
          </li>
          <li role="option" aria-selected={false}>
            <button
              type="button"
              className={styles.createOption}
              onClick={() => {
                setOpen(false);
                setCreating(value.trim());
              }}
            >
              <IconPlus size={14} />
              {m.history_picker_create()}
            </button>
          </li>
        </ul>
      )}
      <NewCompanyDialog
        initialName={creating}
        onClose={() => setCreating(null)}
        onCreated={(name) => {
          setCreating(null);
          onChange(name);
        }}
      />
    </div>
  );
}
