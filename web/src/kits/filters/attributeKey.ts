/** The key of a custom attribute, derived from its label; the list workspace uses the same rule. */
export function attributeKey(label: string): string {
  let key = label
    .toLowerCase()
    .replace(/ä/g, "ae")
    .replace(/ö/g, "oe")
    .replace(/ü/g, "ue")
    .replace(/ß/g, "ss")
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "");
  if (/^[0-9]/.test(key)) key = `f${key}`;
  key = key.slice(0, 40);
  return key === "" ? "feld" : key;
}
