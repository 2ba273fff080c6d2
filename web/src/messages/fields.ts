import { isBuiltinFieldKey, type BuiltinFieldKey } from "@pylo/contract";
import { m } from "./paraglide/messages.js";

const builtinLabel = (key: BuiltinFieldKey): string => m[`field_builtin_${key}`]();

/**
 * A field's name in the current language: the server's built-in fields by their key, custom
 * attributes by the label their users gave them.
 */
export function fieldLabel(field: { key: string; label: string; custom?: boolean }): string {
  return !field.custom && isBuiltinFieldKey(field.key) ? builtinLabel(field.key) : field.label;
}
