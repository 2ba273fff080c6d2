import type { FieldDefinition } from "@pylo/contract";
import { fieldLabel, m } from "../../messages";
import { Button, IconPlus } from "../../ui";
import { FilterChip } from "./FilterDeck";
import {
  archivedFieldsIn,
  describeCondition,
  OPERATOR_TEXT,
  toFilterGroup,
  topConditions,
  type FilterTree,
} from "./filterTree";
import { DAY_OPS, useConditionBuilder } from "./useConditionBuilder";
import styles from "./filters.module.css";

/** Says which archived attributes the tree's conditions still use, or nothing when none does. */
export function ArchivedFieldsWarning({ fields, value }: { fields: readonly FieldDefinition[]; value: FilterTree }) {
  const labels = archivedFieldsIn(fields, value);
  if (labels.length === 0) return null;
  return (
    <p className={styles.archivedWarning} role="status">
      {m.filter_archived_fields({ n: labels.length, labels: labels.join(", ") })}
    </p>
  );
}

export function FilterChips({
  fields,
  value,
  onChange,
}: {
  fields: readonly FieldDefinition[];
  value: FilterTree;
  onChange: (tree: FilterTree) => void;
}) {
  const conditions = topConditions(value);
  return (
    <>
      {conditions.map((c, i) => {
        const { field, rest, archived } = describeCondition(fields, c);
        return (
          <FilterChip
            key={`${c.field}:${i}`}
            field={field}
            rest={rest}
            archived={archived}
            onRemove={() => onChange(toFilterGroup(conditions.filter((_, j) => j !== i)))}
          />
        );
      })}
    </>
  );
}

export interface FilterBarProps {
  fields: readonly FieldDefinition[];
  tags?: readonly string[];
  value: FilterTree;
  busy?: boolean;
  onChange: (tree: FilterTree) => void;
  onSaveAsList?: () => void;
  variant?: "full" | "controls";
}

/** The condition builder of smart lists: field, operator, value. */
export function FilterBar({
  fields,
  tags = [],
  value,
  busy,
  onChange,
  onSaveAsList,
  variant = "full",
}: FilterBarProps) {
  const {
    root,
    open,
    toggleOpen,
    offered,
    conditions,
    field,
    pickField,
    op,
    setOp,
    choiceList,
    choices,
    toggleChoice,
    placeText,
    searchPlaces,
    places,
    pickPlace,
    radius,
    setRadius,
    text,
    setText,
    onEnter,
    apply,
  } = useConditionBuilder({ fields, tags, value, onChange });

  return (
    <div className={styles.bar} ref={root}>
      {variant === "full" && <FilterChips fields={fields} value={value} onChange={onChange} />}
      <Button variant="ghost" size="sm" icon={<IconPlus size={14} />} aria-expanded={open} onClick={toggleOpen}>
        {m.filterbar_button()}
      </Button>
      {conditions.length > 0 && onSaveAsList && (
        <Button variant="secondary" size="sm" loading={busy} onClick={onSaveAsList}>
          {m.filterbar_save_as_list()}
        </Button>
      )}
      {open && (
        <div className={styles.builder} role="dialog" aria-label={m.filterbar_button()}>
          {!field ? (
            <>
              <div className={styles.builderTitle}>{m.filterbar_title_field()}</div>
              <div className={styles.choices}>
                {offered.map((f) => (
                  <button key={f.key} type="button" className={styles.choice} onClick={() => pickField(f)}>
                    {fieldLabel(f)}
                  </button>
                ))}
              </div>
            </>
          ) : (
            <>
              <div className={styles.builderTitle}>{fieldLabel(field)}</div>
              <div className={styles.choices}>
                {field.operators.map((o) => (
                  <button
                    key={o}
                    type="button"
                    className={styles.choice}
                    aria-pressed={o === op}
                    onClick={() => setOp(o)}
                  >
                    {OPERATOR_TEXT[o]()}
                  </button>
                ))}
              </div>
              {op && op !== "is_set" && op !== "not_set" && (
                <div className={styles.builderTitle}>{m.filterbar_value()}</div>
              )}
              {(op === "in" || op === "not_in") && (
                <div className={styles.choices}>
                  {choiceList.map((c) => (
                    <button
                      key={c.id}
                      type="button"
                      className={styles.choice}
                      aria-pressed={choices.includes(c.id)}
                      onClick={() => toggleChoice(c.id)}
                    >
                      {c.label}
                    </button>
                  ))}
                </div>
              )}
              {op === "within_km" && (
                <>
                  <input
                    autoFocus
                    className={styles.textInput}
                    placeholder={m.filterbar_city()}
                    value={placeText}
                    onChange={(event) => void searchPlaces(event.target.value)}
                  />
                  {places.length > 0 && (
                    <div className={styles.choices}>
                      {places.map((p) => (
                        <button key={p.id} type="button" className={styles.choice} onClick={() => pickPlace(p)}>
                          {p.label}
                        </button>
                      ))}
                    </div>
                  )}
                  <input
                    className={styles.textInput}
                    inputMode="decimal"
                    placeholder={m.filterbar_radius()}
                    value={radius}
                    onChange={(event) => setRadius(event.target.value)}
                    onKeyDown={onEnter}
                  />
                </>
              )}
              {op && !["is_set", "not_set", "in", "not_in", "within_km"].includes(op) && (
                <input
                  autoFocus
                  className={styles.textInput}
                  inputMode={field.dataType === "number" || DAY_OPS.has(op) ? "decimal" : undefined}
                  placeholder={DAY_OPS.has(op) ? m.filterbar_days_placeholder() : m.filterbar_value()}
                  value={text}
                  onChange={(event) => setText(event.target.value)}
                  onKeyDown={onEnter}
                />
              )}
              {op && (
                <Button size="sm" onClick={apply}>
                  {m.filterbar_apply()}
                </Button>
              )}
            </>
          )}
        </div>
      )}
    </div>
  );
}
