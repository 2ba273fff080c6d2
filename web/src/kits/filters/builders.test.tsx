import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { FieldDefinition, FilterOp } from "@pylo/contract";
import { setLocaleForTest, withLocale } from "../../ui/testLocale";
import { AddColumnButton, type AttributeDefinition } from "./AddColumnButton";
import type { FilterTree } from "./filterTree";
import { ArchivedFieldsWarning, FilterBar, FilterChips } from "./FilterBar";
import { builtCondition } from "./useConditionBuilder";

withLocale("de");

const field = (key: string, dataType: FieldDefinition["dataType"], operators: FilterOp[]) =>
  ({
    key,
    label: key,
    dataType,
    operators,
    filterable: true,
    archived: false,
    options: [],
  }) as unknown as FieldDefinition;
const PLACE = { id: "0b6f1c2a-0000-4000-8000-000000000001", label: "Hamburg, Deutschland" };
const base = { text: "", choices: [] as string[], place: null as typeof PLACE | null, radius: "50" };

describe("filter builder", () => {
  it.each([
    [
      "a radius with a decimal comma",
      { field: field("ort", "place", ["within_km"]), op: "within_km", place: PLACE, radius: "12,5" },
      { value: { center_place_id: PLACE.id, radius_km: 12.5 } },
    ],
    [
      "a radius of 0",
      { field: field("ort", "place", ["within_km"]), op: "within_km", place: PLACE, radius: "0" },
      null,
    ],
    ["no chosen place", { field: field("ort", "place", ["within_km"]), op: "within_km", radius: "10" }, null],
    [
      "a number with a decimal comma",
      { field: field("umsatz", "number", ["gte"]), op: "gte", text: "1,5" },
      { value: 1.5 },
    ],
    [
      "German groups of thousands",
      { field: field("umsatz", "number", ["gte"]), op: "gte", text: "250.000" },
      { value: 250000 },
    ],
    [
      "an English decimal point, refused",
      { field: field("umsatz", "number", ["gte"]), op: "gte", text: "1.5" },
      { error: expect.stringContaining("nicht eindeutig") },
    ],
    [
      "a radius that is no number, refused",
      { field: field("ort", "place", ["within_km"]), op: "within_km", place: PLACE, radius: "weit" },
      { error: "„Radius in km“ braucht eine Zahl, zum Beispiel 1250 oder 12,5." },
    ],
    [
      "days as a number",
      { field: field("zuletzt", "date", ["older_than_days"]), op: "older_than_days", text: " 90 " },
      { value: 90 },
    ],
    [
      "a text, trimmed",
      { field: field("name", "text", ["contains"]), op: "contains", text: "  Anna " },
      { value: "Anna" },
    ],
    ["a blank text", { field: field("name", "text", ["contains"]), op: "contains", text: "  " }, null],
    ["no toggled choice", { field: field("stufe", "select", ["in"]), op: "in" }, null],
    [
      "is set, without a value",
      { field: field("stufe", "select", ["is_set"]), op: "is_set" },
      { field: "stufe", op: "is_set" },
    ],
  ])("%s", (_, state, expected) => {
    const built = builtCondition({ ...base, ...state } as Parameters<typeof builtCondition>[0]);
    if (expected === null) expect(built).toBeNull();
    else expect(built).toMatchObject(expected);
  });

  it("removing the only condition writes back no tree", async () => {
    const onChange = vi.fn();
    render(
      <FilterBar
        fields={[field("name", "text", ["contains"])]}
        value={{ op: "and", children: [{ field: "name", op: "contains", value: "x" }] }}
        onChange={onChange}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Filter entfernen" }));
    expect(onChange).toHaveBeenCalledWith(undefined);
  });

  it("builds a condition through its steps and appends it to the top level", async () => {
    const onChange = vi.fn();
    const tree = {
      op: "or" as const,
      children: [
        { field: "a", op: "is_set" as const },
        { op: "and" as const, children: [{ field: "b", op: "is_set" as const }] },
      ],
    };
    render(<FilterBar fields={[field("umsatz", "number", ["gte", "lte"])]} value={tree} onChange={onChange} />);
    await userEvent.click(screen.getByRole("button", { name: "Filter" }));
    await userEvent.click(screen.getByRole("button", { name: "umsatz" }));
    await userEvent.click(screen.getByRole("button", { name: "≤" }));
    await userEvent.type(screen.getByPlaceholderText("Wert"), "2,5{Enter}");
    expect(onChange).toHaveBeenCalledWith({
      op: "and",
      children: [
        { field: "a", op: "is_set" },
        { field: "umsatz", op: "lte", value: 2.5 },
      ],
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a choice clicked a second time is left out of the condition", async () => {
    const onChange = vi.fn();
    render(
      <FilterBar
        fields={[field("tags", "tag", ["in"])]}
        tags={["VIP", "Presse"]}
        value={undefined}
        onChange={onChange}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Filter" }));
    await userEvent.click(screen.getByRole("button", { name: "tags" }));
    for (const tag of ["VIP", "Presse", "VIP"]) await userEvent.click(screen.getByRole("button", { name: tag }));
    await userEvent.click(screen.getByRole("button", { name: "Anwenden" }));
    expect(onChange).toHaveBeenCalledWith({ op: "and", children: [{ field: "tags", op: "in", value: ["Presse"] }] });
  });
});

describe("conditions on archived attributes", () => {
  const archived = (key: string, label: string) => ({ ...field(key, "text", ["eq"]), label, archived: true });
  const fields = [archived("quelle", "Quelle"), archived("budget", "Budget"), field("umsatz", "number", ["gte"])];
  const on = (key: string) => ({ field: key, op: "is_set" as const });

  it("marks the chip of a condition on an archived attribute, and only that one", () => {
    render(
      <FilterChips fields={fields} value={{ op: "and", children: [on("quelle"), on("umsatz")] }} onChange={vi.fn()} />,
    );
    const chips = screen.getAllByText(/quelle|umsatz/i, { selector: "strong" }).map((label) => label.parentElement!);
    expect(chips.map((chip) => [chip.textContent, chip.hasAttribute("data-archived")])).toEqual([
      [expect.stringContaining("Archiviertes Attribut — die Bedingung gilt weiter"), true],
      [expect.not.stringContaining("Archiviertes Attribut"), false],
    ]);
  });

  it.each<[string, "de" | "en", FilterTree, string | null]>([
    ["no filter warns of nothing", "de", undefined, null],
    ["live attributes only warn of nothing", "de", { op: "and", children: [on("umsatz")] }, null],
    [
      "one archived attribute, named once however often it is used",
      "de",
      { op: "and", children: [on("quelle"), on("quelle")] },
      "Dieser Filter nutzt das archivierte Attribut Quelle — die Bedingung gilt weiter.",
    ],
    [
      "archived attributes inside nested groups count too",
      "de",
      { op: "or", children: [on("quelle"), { op: "not", children: [on("budget")] }] },
      "Dieser Filter nutzt die archivierten Attribute Quelle, Budget — die Bedingungen gelten weiter.",
    ],
    [
      "the warning in English",
      "en",
      { op: "and", children: [on("budget")] },
      "This filter uses the archived attribute Budget — the condition still applies.",
    ],
  ])("%s", (_reason, locale, value, expected) => {
    setLocaleForTest(locale);
    render(<ArchivedFieldsWarning fields={fields} value={value} />);
    expect(screen.queryByRole("status")?.textContent ?? null).toBe(expected);
    setLocaleForTest("de");
  });
});

describe("AddColumnButton", () => {
  const open = () => userEvent.click(screen.getByRole("button", { name: "Spalte hinzufügen" }));

  it("hands over a select attribute with its non-empty options, trimmed", async () => {
    const created: AttributeDefinition[] = [];
    render(<AddColumnButton onCreate={(d) => created.push(d)} />);
    await open();
    await userEvent.type(screen.getByLabelText("Name des Attributs"), "Größe (€)");
    await userEvent.click(screen.getByRole("button", { name: "Auswahl" }));
    await userEvent.type(screen.getByLabelText("Optionen (mit Komma getrennt)"), " Klein, ,Mittel ,  Groß,");
    await userEvent.click(screen.getByRole("button", { name: "Spalte anlegen" }));
    expect(created).toEqual([
      { scope: "list", label: "Größe (€)", key: "groesse", dataType: "select", options: ["Klein", "Mittel", "Groß"] },
    ]);
    // Reopened, it starts afresh.
    await open();
    expect((screen.getByLabelText("Name des Attributs") as HTMLInputElement).value).toBe("");
    expect(screen.queryByRole("button", { name: "Spalte anlegen" })).toBeNull();
  });

  it("does nothing on Enter before a type is chosen, and asks for options", async () => {
    const onCreate = vi.fn();
    render(<AddColumnButton onCreate={onCreate} />);
    await open();
    await userEvent.type(screen.getByLabelText("Name des Attributs"), "Stufe{Enter}");
    expect(onCreate).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Status" }));
    await userEvent.click(screen.getByRole("button", { name: "Spalte anlegen" }));
    expect(screen.getByText("Bitte gib mindestens eine Option an.")).toBeTruthy();
    expect(onCreate).not.toHaveBeenCalled();
  });

  it("with a fixed scope shows no scope choice and carries that scope", async () => {
    const onCreate = vi.fn();
    render(<AddColumnButton fixedScope="record" triggerLabel="Neues Attribut" onCreate={onCreate} />);
    await open();
    await userEvent.type(screen.getByLabelText("Name des Attributs"), "Ticketgröße");
    await userEvent.click(screen.getByRole("button", { name: "Zahl" }));
    expect(screen.queryByText("Gilt")).toBeNull();
    await userEvent.type(screen.getByLabelText("Name des Attributs"), "{Enter}");
    expect(onCreate).toHaveBeenCalledWith({
      scope: "record",
      label: "Ticketgröße",
      key: "ticketgroesse",
      dataType: "number",
    });
  });
});
