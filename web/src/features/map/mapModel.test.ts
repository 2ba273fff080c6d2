import { describe, expect, it } from "vitest";
import type { MapMarkers } from "@pylo/contract";
import { drawnMarkers, mapScopeInput, markerCorners, markerTarget, popupHtml } from "./mapModel";

const ID = "0b6f8c1e-3f0a-4c56-9a43-5d2e7f1a9b10";
const TEAM = "7e1d2c3b-4a59-4687-8b9a-0c1d2e3f4a5b";

describe("markerTarget", () => {
  it.each([
    ["a person's page", `/personen/${ID}`, { to: "/personen/$personId", params: { personId: ID } }],
    ["a company's page", `/companies/${ID}`, { to: "/companies/$companyId", params: { companyId: ID } }],
    [
      "an id in capitals",
      `/personen/${ID.toUpperCase()}`,
      { to: "/personen/$personId", params: { personId: ID.toUpperCase() } },
    ],
    ["another screen", "/settings/konten", undefined],
    ["a page of another site", `https://example.test/personen/${ID}`, undefined],
    ["an address without scheme", `//example.test/personen/${ID}`, undefined],
    ["a script address", "javascript:alert(1)", undefined],
    ["a path that climbs out", `/personen/../settings/${ID}`, undefined],
    ["a person path with more after it", `/personen/${ID}/edit`, undefined],
    ["a query behind the id", `/personen/${ID}?next=https://example.test`, undefined],
    ["an id that is no UUID", "/personen/abc", undefined],
  ])("%s", (_reason, href, target) => {
    expect(markerTarget(href)).toEqual(target);
  });
});

describe("mapScopeInput", () => {
  const none = { scope: null, team: null };
  it.each([
    ["nothing chosen: own data", {}, none, { scope: "mein" }],
    ["the stored scope", {}, { scope: "team" as const, team: TEAM }, { scope: "team", teamAccountId: TEAM }],
    [
      "the address over the stored scope",
      { scope: "mein" as const },
      { scope: "team" as const, team: TEAM },
      { scope: "mein" },
    ],
    ["team without any team known: sent without one", { scope: "team" as const }, none, { scope: "team" }],
    [
      "the address's team over the stored one",
      { scope: "team" as const, teamAccountId: ID },
      { scope: null, team: TEAM },
      { scope: "team", teamAccountId: ID },
    ],
    [
      "a stored team that is no UUID is left out",
      { scope: "team" as const },
      { scope: null, team: "kaputt" },
      { scope: "team" },
    ],
    ["no team in scope mein", { scope: "mein" as const, teamAccountId: ID }, none, { scope: "mein" }],
  ])("%s", (_reason, search, stored, input) => {
    expect(mapScopeInput(search, stored)).toEqual(input);
  });
});

describe("markers drawn", () => {
  const marker = (kind: "person" | "company", label: string) => ({
    kind,
    lat: 50,
    lng: 10,
    label,
    placeLabel: "Berlin",
    href: "/x",
  });
  const answer: MapMarkers = {
    people: [marker("person", "P1"), marker("person", "P2")],
    companies: [marker("company", "C1")],
  };
  it.each([
    ["both kinds, people first", { people: true, companies: true }, ["P1", "P2", "C1"]],
    ["people only", { people: true, companies: false }, ["P1", "P2"]],
    ["companies only", { people: false, companies: true }, ["C1"]],
    ["neither", { people: false, companies: false }, []],
  ])("%s", (_reason, shown, labels) => {
    expect(drawnMarkers(answer, shown).map((m) => m.label)).toEqual(labels);
  });

  it("escapes the popup's texts", () => {
    expect(popupHtml({ label: 'Kranich <Labs> & "Co"', placeLabel: "<b>Köln</b>" })).toBe(
      '<strong>Kranich &lt;Labs&gt; &amp; &quot;Co&quot;</strong><br><span style="color:#6b7076">&lt;b&gt;Köln&lt;/b&gt;</span>',
    );
  });
});

describe("markerCorners", () => {
  const at = (lat: number, lng: number) => ({ lat, lng });
  it.each([
    ["no markers: no corners", [], undefined],
    [
      "one marker: both corners on it",
      [at(52.5, 13.4)],
      [
        [52.5, 13.4],
        [52.5, 13.4],
      ],
    ],
    [
      "each side from its own marker",
      [at(53.55, 9.99), at(48.14, 11.58), at(52.5, 13.4), at(51.23, 6.78), at(54.32, 10.12)],
      [
        [48.14, 6.78],
        [54.32, 13.4],
      ],
    ],
    [
      "west of Greenwich and south of the equator",
      [at(-33.9, 18.4), at(40.7, -74)],
      [
        [-33.9, -74],
        [40.7, 18.4],
      ],
    ],
  ])("%s", (_reason, markers, corners) => {
    expect(markerCorners(markers)).toEqual(corners);
  });
});
