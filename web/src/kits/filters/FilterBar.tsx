import { useRef, useState } from "react";
import { apiClient } from "../../api";
import type { FieldDefinition, FilterCondition, FilterOp } from "@pylo/contract";
import { fieldLabel, m, numberProblem, readTypedNumber } from "../../messages";
import { toast } from "../feedback/toast";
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
import { usePopover } from "./usePopover";
import styles from "./filters.module.css";

const DAY_OPS: ReadonlySet<FilterOp> = new Set(["older_than_days", "newer_than_days"]);

/** A typed number read by the user's language, or what to tell them when it does not read. */
function typedNumber(text: string, label: string): { value: number } | { error: string } {
  const reading = readTypedNumber(text);
  return "value" in reading ? reading : { error: numberProblem(reading.problem, label) };
}

export interface BuilderState {
  field: FieldDefinition;
  op: FilterOp;
  text: string;
  choices: string[];
  place: { id: string; label: string } | null;
  radius: string;
}

/**
 * The condition the builder would append, none while its operator still lacks something, or an
 * error for a typed number that does not read.
 */
export function builtCondition({
  field,
  op,
  text,
  choices,
  place,
  radius,
}: BuilderState): FilterCondition | { error: string } | null {
  if (op === "is_set" || op === "not_set") return { field: field.key, op };
  if (op === "in" || op === "not_in") return choices.length ? { field: field.key, op, value: choices } : null;
  if (op === "within_km") {
    if (!place) return null;
    const km = typedNumber(radius, m.filterbar_radius());
    if ("error" in km) return km;
    return km.value > 0 ? { field: field.key, op, value: { center_place_id: place.id, radius_km: km.value } } : null;
  }
  if (!text.trim()) return null;
  if (field.dataType !== "number" && !DAY_OPS.has(op)) return { field: field.key, op, value: text.trim() };
  const number = typedNumber(text, fieldLabel(field));
  return "error" in number ? number : { field: field.key, op, value: number.value };
}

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
  const [field, setField] = useState<FieldDefinition | null>(null);
  const [op, setOp] = useState<FilterOp | null>(null);
  const [text, setText] = useState("");
  const [choices, setChoices] = useState<string[]>([]);
  const [place, setPlace] = useState<{ id: string; label: string } | null>(null);
  const [placeText, setPlaceText] = useState("");
  const [places, setPlaces] = useState<{ id: string; label: string }[]>([]);
  const [radius, setRadius] = useState("50");
  const placeQuery = useRef("");
  const reset = () => {
    setField(null);
    setOp(null);
    setText("");
    setChoices([]);
    setPlace(null);
    setPlaceText("");
    setPlaces([]);
    setRadius("50");
  };
  const { open, setOpen, root } = usePopover<HTMLDivElement>(reset);
  const offered = fields.filter((f) => f.filterable && !f.archived);
  const conditions = topConditions(value);

  const apply = () => {
    if (!field || !op) return;
    const condition = builtCondition({ field, op, text, choices, place, radius });
    if (!condition) return;
    if ("error" in condition) {
      toast.error(condition.error);
      return;
    }
    onChange(toFilterGroup([...conditions, condition]));
    setOpen(false);
    reset();
  };

  const searchPlaces = async (typed: string) => {
    setPlaceText(typed);
    setPlace(null);
    const q = typed.trim();
    placeQuery.current = q;
    if (q.length < 2) {
      setPlaces([]);
      return;
    }
    try {
      const found = await apiClient.places.autocomplete({ q, limit: 8 });
      // An answer to an older text comes too late to matter.
      if (placeQuery.current === q) setPlaces(found.map((p) => ({ id: p.id, label: p.label })));
    } catch {
      if (placeQuery.current === q) setPlaces([]);
    }
  };

  const choiceList =
    field?.dataType === "tag"
      ? tags.map((t) => ({ id: t, label: t }))
      : (field?.options ?? []).filter((o) => !o.archived).map((o) => ({ id: o.id, label: o.label }));
  const onEnter = (event: React.KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      apply();
    }
  };

  return (
    <div className={styles.bar} ref={root}>
      {variant === "full" && <FilterChips fields={fields} value={value} onChange={onChange} />}
      <Button
        variant="ghost"
        size="sm"
        icon={<IconPlus size={14} />}
        aria-expanded={open}
        onClick={() => {
          if (open) reset();
          setOpen(!open);
        }}
      >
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
                  <button
                    key={f.key}
                    type="button"
                    className={styles.choice}
                    onClick={() => {
                      setField(f);
                      setOp(f.operators[0] ?? null);
                    }}
                  >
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
                      onClick={() =>
                        setChoices((list) => (list.includes(c.id) ? list.filter((x) => x !== c.id) : [...list, c.id]))
                      }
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
                        <button
                          key={p.id}
                          type="button"
                          className={styles.choice}
                          onClick={() => {
                            setPlace(p);
                            setPlaceText(p.label);
                            setPlaces([]);
                          }}
                        >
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
