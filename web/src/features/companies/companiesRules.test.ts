import type { CompanyListEntry } from "@pylo/contract";
import { describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { deleteTitle, selectionCan, websiteHref, withOffset, withSearch } from "./companiesModel";
import { companyEnrichRequest, legalEnrichRequest, tipLines } from "../../kits/enrich/enrichRules";

withLocale("de");

const row = (id: string, origin?: "team" | "both", own = true): CompanyListEntry => ({
  id,
  name: `Firma ${id}`,
  description: null,
  website: null,
  logoUrl: null,
  hqCity: null,
  personCount: 0,
  origin,
  can: { delete: own, share: own, merge: own, enrich: own },
});

describe("selectionCan", () => {
  const rows = [row("own"), row("theirs", "team", false), row("also-theirs", "team", false)];
  it.each([
    [["own", "theirs"], true, "one of them is the user's own"],
    [["theirs", "also-theirs"], false, "none of them may be deleted: the action is not offered"],
    [["theirs", "elsewhere"], true, "a row of another page may be the user's own: the server decides"],
  ])("%j → %s (%s)", (ids, expected) => expect(selectionCan(new Set(ids), rows, "delete")).toBe(expected));
});

describe("deleteTitle", () => {
  const rows = [row("a")];
  it.each([
    [["a"], "„Firma a“ löschen?", "one company shown by name"],
    [["x"], "Firma löschen?", "one company not among the rows"],
    [["a", "x"], "2 Firmen löschen?", "several"],
  ])("%j → %s (%s)", (ids, title) => expect(deleteTitle(ids, rows)).toBe(title));
});

describe("address changes", () => {
  it("drops the offset with a new search and an empty search altogether", () => {
    expect(withSearch({ offset: 50, sort: "name" }, " nord ")).toEqual({ search: "nord", sort: "name" });
    expect(withSearch({ search: "nord" }, "  ")).toEqual({});
    expect(withOffset({ offset: 50 }, 0)).toEqual({});
  });

  it.each([
    ["www.a.example", "https://www.a.example"],
    ["http://a.example/x", "https://a.example/x"],
    ["HTTPS://a.example", "https://a.example"],
  ])("links %s as %s", (website, href) => expect(websiteHref(website)).toBe(href));
});

describe("enrichment requests", () => {
  it("keeps the first five tip lines, trimmed, without blank ones", () => {
    expect(tipLines(" https://1.example \n\n https://2.example\n3\n4\n5\n6")).toEqual([
      "https://1.example",
      "https://2.example",
      "3",
      "4",
      "5",
    ]);
  });

  it.each([
    [true, "", "", { companyLocalId: "c" }, "a company with a domain sends neither domain nor tips"],
    [false, "abc", "", null, "a typed domain without a dot"],
    [false, "a.b", "", null, "a typed domain of three characters"],
    [
      false,
      " nord.example ",
      "x\n",
      { companyLocalId: "c", domain: "nord.example", tipUrls: ["x"] },
      "domain and tips",
    ],
  ])("company: %s %j %j → %j (%s)", (hasDomain, typed, tips, expected, _reason) => {
    expect(companyEnrichRequest("c", hasDomain, typed, tips)).toEqual(expected);
  });

  it.each([
    [
      false,
      "",
      "",
      "1234567890",
      { legalOrganisationId: "l", tipNote: "1234567890" },
      "a description of ten characters is a tip",
    ],
    [false, "", "", "123456789", null, "nine characters are not"],
    [
      false,
      "nodot",
      "https://a.example",
      "",
      { legalOrganisationId: "l", tipUrls: ["https://a.example"] },
      "a domain without a dot is not sent",
    ],
    [true, "x.example", "", "", { legalOrganisationId: "l" }, "a known domain is not replaced"],
    [false, "x.example", "", "", { legalOrganisationId: "l", domain: "x.example" }, "a usable typed domain alone"],
  ])("legal: %s %j %j %j → %j (%s)", (hasDomain, typed, tips, note, expected, _reason) => {
    expect(legalEnrichRequest("l", hasDomain, typed, tips, note)).toEqual(expected);
  });
});
