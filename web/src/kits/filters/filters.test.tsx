import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { FieldDefinition, FilterCondition, FilterGroup } from "@pylo/contract";
import type { Locale } from "../../messages";
import { setLocaleForTest, withLocale } from "../../ui/testLocale";
import { attributeKey } from "./attributeKey";
import { EntitySearch, type SearchFilter, type SuggestionSet } from "./EntitySearch";
import {
  describeCondition,
  facetsOf,
  nameQueryOf,
  otherConditions,
  rolesOf,
  toFilterGroup,
  topConditions,
  withFacets,
  withNameQuery,
  withRoles,
} from "./filterTree";
import { useTypeToFocusSearch } from "./useTypeToFocusSearch";

withLocale("de");

const tag = (...value: string[]): FilterCondition => ({ field: "tag", op: "in", value });
const company = (value: string): FilterCondition => ({ field: "company", op: "eq", value });
const role = (...value: string[]): FilterCondition => ({ field: "role", op: "in", value });
const name = (value: string): FilterCondition => ({ field: "name", op: "contains", value });
const city: FilterCondition = { field: "location", op: "eq", value: "Hamburg" };
const and = (...children: FilterGroup["children"]): FilterGroup => ({ op: "and", children });

describe("filter tree", () => {
  const nested: FilterGroup = { op: "or", children: [city, and(tag("x")), name("anna")] };

  it.each<[string, () => unknown, unknown]>([
    ["no tree has no conditions", () => topConditions(undefined), []],
    ["groups are skipped at the top level", () => topConditions(nested), [city, name("anna")]],
    ["an empty list is no tree", () => toFilterGroup([]), undefined],
    ["the name query is the first name condition", () => nameQueryOf(and(city, name("anna"), name("bob"))), "anna"],
    ["without a name condition the query is empty", () => nameQueryOf(and(city)), ""],
    [
      "a new name query replaces every old one",
      () => withNameQuery(and(name("a"), city, name("b")), "  Cleo "),
      and(city, name("Cleo")),
    ],
    ["a blank name query removes it", () => withNameQuery(and(name("a")), "  "), undefined],
    [
      "facets read tags and companies",
      () => facetsOf(and(tag("a", "b"), company("X"), company("Y"), city)),
      { tags: ["a", "b"], companies: ["X", "Y"] },
    ],
    [
      "facets are written once per tag list and once per company",
      () => withFacets(and(city, tag("old")), { tags: ["a", "a", "b"], companies: ["X", "Y", "X"] }),
      and(city, tag("a", "b"), company("X"), company("Y")),
    ],
    [
      "only the enabled facet kinds are rewritten",
      () => withFacets(and(tag("old"), company("Z")), { tags: [], companies: [] }, ["tag"]),
      and(company("Z")),
    ],
    [
      "roles are read and written distinct",
      () => rolesOf(withRoles(and(role("CTO")), ["CFO", "CFO", "CEO"])),
      ["CFO", "CEO"],
    ],
    ["no roles removes the role condition", () => withRoles(and(role("CTO")), []), undefined],
    [
      "other conditions leave out what the deck shows",
      () => otherConditions(and(tag("a"), company("X"), role("R"), name("n"), city)),
      [city],
    ],
    // The first edit flattens an "or" tree with nested groups into one "and" group of its top level.
    ["an edit writes one and-group of the top level", () => withNameQuery(nested, "anna"), and(city, name("anna"))],
  ])("%s", (_, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it("never changes its argument", () => {
    const tree = and(tag("a"), city);
    const copy = structuredClone(tree);
    withFacets(tree, { tags: ["b"], companies: ["X"] });
    withNameQuery(tree, "x");
    withRoles(tree, ["R"]);
    expect(tree).toEqual(copy);
  });

  const fields = [
    {
      key: "stage",
      label: "Stufe",
      options: [
        { id: "o1", label: "Erstgespräch" },
        { id: "o2", label: "Angebot" },
      ],
    },
    { key: "place", label: "Ort" },
  ] as unknown as FieldDefinition[];
  it.each<[FilterCondition, { field: string; rest: string }]>([
    [
      { field: "stage", op: "in", value: ["o1", "o2", "o9"] },
      { field: "Stufe", rest: "ist eine von Erstgespräch, Angebot, o9" },
    ],
    [
      { field: "place", op: "within_km", value: { center_place_id: "p", radius_km: 12.5 } },
      // German writes the decimal comma.
      { field: "Ort", rest: "im Umkreis (km) 12,5 km" },
    ],
    [
      { field: "unknown", op: "is_set" },
      { field: "unknown", rest: "ist gesetzt" },
    ],
    [
      { field: "stage", op: "gte", value: 3 },
      { field: "Stufe", rest: "≥ 3" },
    ],
    [
      // A number the user typed with a fraction reads the German way too.
      { field: "stage", op: "gte", value: 1500.75 },
      { field: "Stufe", rest: "≥ 1.500,75" },
    ],
  ])("describes %j", (condition, expected) => {
    expect(describeCondition(fields, condition)).toMatchObject(expected);
  });

  it.each<[string, Locale, Partial<FieldDefinition>, string]>([
    ["a field the server builds in, in English", "en", { key: "company", label: "Firma", custom: false }, "Company"],
    ["... and in German", "de", { key: "score", label: "Beziehung", custom: false }, "Beziehung"],
    [
      "a custom attribute by the label its users gave",
      "en",
      { key: "custom.825e0a1c", label: "Vertragsende", custom: true },
      "Vertragsende",
    ],
  ])("names %s", (_reason, locale, field, expected) => {
    setLocaleForTest(locale);
    const condition: FilterCondition = { field: field.key!, op: "is_set" };
    expect(describeCondition([field as FieldDefinition], condition).field).toBe(expected);
    setLocaleForTest("de");
  });
});

describe("attributeKey", () => {
  it.each([
    ["Größe (€)", "groesse"],
    ["2024 Umsatz", "f2024_umsatz"],
    ["€ € !", "feld"],
    ["", "feld"],
    ["Lead-Partner  Übersicht", "lead_partner_uebersicht"],
    ["a".repeat(60), "a".repeat(40)],
    // A cut can leave a trailing underscore.
    [`${"a".repeat(39)} b`, `${"a".repeat(39)}_`],
  ])("%j gives %j", (label, key) => {
    expect(attributeKey(label)).toBe(key);
  });
});

const SUGGESTIONS: SuggestionSet = {
  lists: [{ label: "Investoren Seed-Runde", emoji: "💰" }, { label: "Warme Intros" }],
  companies: [{ label: "Nordstern Software" }],
  tags: [{ label: "Investor", bg: "var(--chip-purple-bg)", color: "var(--chip-purple-text)" }],
};

describe("EntitySearch", () => {
  it.each(["de", "en"] as const)("typing Liste shows every list (%s)", async (locale) => {
    setLocaleForTest(locale);
    render(<EntitySearch suggestions={SUGGESTIONS} />);
    await userEvent.type(screen.getByRole("combobox"), "Liste");
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options.slice(1)).toEqual(["💰 Investoren Seed-Runde", "Warme Intros"]);
    setLocaleForTest("de");
  });

  it("with no match shows the hint, and Enter searches everything with the typed text", async () => {
    const onSearch = vi.fn();
    render(<EntitySearch suggestions={{ lists: [], companies: [], tags: [] }} onSearch={onSearch} />);
    const input = screen.getByRole("combobox") as HTMLInputElement;
    await userEvent.type(input, " qqq{Enter}");
    expect(onSearch).toHaveBeenCalledWith(" qqq");
    expect(input.value).toBe("");
    await userEvent.type(input, "qqq");
    expect(screen.getByText("Keine Treffer — Enter durchsucht alles.")).toBeTruthy();
  });

  it("arrow keys wrap around, a chosen suggestion becomes a chip once, and a chip click removes it", async () => {
    const changes: SearchFilter[][] = [];
    render(<EntitySearch suggestions={SUGGESTIONS} onFiltersChange={(f) => changes.push(f)} />);
    const input = screen.getByRole("combobox") as HTMLInputElement;
    // Up from the first row wraps to the last suggestion.
    await userEvent.type(input, "Investor{ArrowUp}{Enter}");
    expect(changes.at(-1)).toEqual([expect.objectContaining({ type: "tag", label: "Investor" })]);
    await userEvent.type(input, "Investor{ArrowUp}{Enter}");
    expect(changes).toHaveLength(1);
    expect(input.value).toBe("");
    await userEvent.click(screen.getByRole("button", { name: "Filter entfernen: Investor" }));
    expect(changes.at(-1)).toEqual([]);
  });
});

describe("type to focus", () => {
  function Screen() {
    const ref = useRef<HTMLInputElement>(null);
    const [text, setText] = useState("");
    useTypeToFocusSearch(ref);
    return (
      <>
        <input ref={ref} aria-label="Suche" value={text} onChange={(e) => setText(e.target.value)} />
        <input aria-label="Anderes Feld" />
        <output>{text}</output>
        <button type="button">Knopf</button>
      </>
    );
  }

  it("moves a plain character typed on the page into the search box and the screen's state", async () => {
    render(<Screen />);
    await userEvent.click(screen.getByRole("button", { name: "Knopf" }));
    await userEvent.keyboard("ab");
    expect(screen.getByRole("status").textContent).toBe("ab");
    expect(document.activeElement).toBe(screen.getByLabelText("Suche"));
  });

  it.each([
    ["in another input", async () => userEvent.type(screen.getByLabelText("Anderes Feld"), "x")],
    ["with Ctrl held", async () => userEvent.keyboard("{Control>}x{/Control}")],
    ["with Meta held", async () => userEvent.keyboard("{Meta>}x{/Meta}")],
    [
      "while a dialog is open",
      async () => {
        const dialog = document.createElement("div");
        dialog.setAttribute("role", "dialog");
        document.body.append(dialog);
        await userEvent.keyboard("x");
        dialog.remove();
      },
    ],
  ])("ignores a key %s", async (_, press) => {
    render(<Screen />);
    await press();
    expect(screen.getByRole("status").textContent).toBe("");
  });
});
