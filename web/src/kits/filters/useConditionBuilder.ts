import { useRef, useState } from "react";
import type { FieldDefinition, FilterCondition, FilterOp } from "@pylo/contract";
import { apiClient } from "../../api";
import { fieldLabel, m, numberProblem, readTypedNumber } from "../../messages";
import { toast } from "../feedback/toast";
import { toFilterGroup, topConditions, type FilterTree } from "./filterTree";
import { usePopover } from "./usePopover";

export const DAY_OPS: ReadonlySet<FilterOp> = new Set(["older_than_days", "newer_than_days"]);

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

interface Options {
  fields: readonly FieldDefinition[];
  tags: readonly string[];
  value: FilterTree;
  onChange: (next: FilterTree) => void;
}

/** The filter bar's builder: the field, operator and value being chosen, and appending the condition. */
export function useConditionBuilder({ fields, tags, value, onChange }: Options) {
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

  const toggleOpen = () => {
    if (open) reset();
    setOpen(!open);
  };
  const pickField = (next: FieldDefinition) => {
    setField(next);
    setOp(next.operators[0] ?? null);
  };
  const toggleChoice = (id: string) =>
    setChoices((list) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]));
  const pickPlace = (picked: { id: string; label: string }) => {
    setPlace(picked);
    setPlaceText(picked.label);
    setPlaces([]);
  };

  return {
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
  };
}
