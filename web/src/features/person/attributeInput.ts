import { isCalendarDay, type RecordField } from "@pylo/contract";
import { editableNumber, m, numberProblem, readTypedNumber } from "../../messages";

// What a typed attribute value becomes before it is saved; a value that does not fit the
// attribute's type is refused with a message instead of being stored as something else.

export type AttributeInput = { value: string | number | string[] | null } | { error: string };

const optionId = (field: RecordField, label: string) =>
  field.options.find((o) => o.label.trim().toLowerCase() === label.trim().toLowerCase())?.id;

/** The text an attribute's editor starts from: a number as the user's language writes it. */
export function attributeEditText(field: RecordField): string {
  const number = field.dataType === "number" && field.display ? Number(field.display) : Number.NaN;
  return Number.isFinite(number) ? editableNumber(number) : (field.display ?? "");
}

export function attributeInput(field: RecordField, answer: string): AttributeInput {
  const text = answer.trim();
  if (text === "") return { value: null };
  switch (field.dataType) {
    case "number": {
      const reading = readTypedNumber(text);
      return "value" in reading ? reading : { error: numberProblem(reading.problem, field.label) };
    }
    case "date":
      return isCalendarDay(text) ? { value: text } : { error: m.person_attr_needs_date({ label: field.label }) };
    case "select":
    case "status": {
      const id = optionId(field, text);
      return id ? { value: id } : { error: optionError(field) };
    }
    case "multi_select": {
      const ids = text.split(",").map((part) => optionId(field, part));
      return ids.every(Boolean) ? { value: ids as string[] } : { error: optionError(field) };
    }
    default:
      return { value: text };
  }
}

const optionError = (field: RecordField) =>
  m.person_attr_needs_option({ label: field.label, options: field.options.map((o) => o.label).join(", ") });
