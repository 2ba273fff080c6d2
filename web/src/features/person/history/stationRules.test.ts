import { describe, expect, it } from "vitest";
import { setLocaleForTest, withLocale } from "../../../ui/testLocale";
import {
  checkStationForm,
  displayDate,
  editableDate,
  groupStations,
  isNewCompanyValid,
  stationFields,
  withField,
  type Station,
} from "./stationRules";

withLocale("de");

let ids = 0;
const station = (over: Partial<Station>): Station => ({
  id: `s${++ids}`,
  name: "Firma",
  companyLocalId: null,
  role: null,
  description: null,
  since: null,
  until: null,
  current: false,
  manual: true,
  ...over,
});

describe("groupStations", () => {
  const names = (stations: Station[]) =>
    groupStations(stations).map((g) => `${g.name}: ${g.stations.map((s) => s.role).join(",")}`);

  it.each([
    {
      why: "current first, then the latest start; an undated station before the dated ones",
      stations: [
        station({ name: "A", role: "alt", since: "2010" }),
        station({ name: "B", role: "jetzt", since: "2001", current: true }),
        station({ name: "C", role: "ohne" }),
        station({ name: "D", role: "neu", since: "2018-04" }),
      ],
      groups: ["B: jetzt", "C: ohne", "D: neu", "A: alt"],
    },
    {
      why: "A, B, A after sorting are three groups",
      stations: [
        station({ name: "A", role: "1", since: "2020" }),
        station({ name: "B", role: "2", since: "2015" }),
        station({ name: "A", role: "3", since: "2010" }),
      ],
      groups: ["A: 1", "B: 2", "A: 3"],
    },
    {
      why: "names group ignoring case; the group is named by its first station",
      stations: [
        station({ name: "acme", role: "2", since: "2012" }),
        station({ name: "ACME", role: "1", since: "2019" }),
      ],
      groups: ["ACME: 1,2"],
    },
    {
      why: "a linked company groups by its record, whatever the stations call it",
      stations: [
        station({ name: "Acme GmbH", companyLocalId: "c1", role: "1", since: "2019", current: true }),
        station({ name: "Acme", companyLocalId: "c1", role: "2", since: "2014" }),
      ],
      groups: ["Acme GmbH: 1,2"],
    },
    {
      why: "a record and a typed name of the same text are two companies",
      stations: [
        station({ name: "Acme", companyLocalId: "c1", role: "1", since: "2019" }),
        station({ name: "Acme", role: "2", since: "2014" }),
      ],
      groups: ["Acme: 1", "Acme: 2"],
    },
  ])("$why", ({ stations, groups }) => {
    expect(names(stations)).toEqual(groups);
  });
});

describe("date forms", () => {
  it.each([
    [null, undefined, "heute", "missing"],
    ["2015", "2015", "2015", "a year"],
    ["2015-06", "2015-06", "Juni 2015", "a month"],
    ["2015-06-01", "2015-06", "Juni 2015", "a full date shows only month and year"],
    ["2015-06-01T12:00:00Z", "2015-06", "Juni 2015", "a time stamp likewise"],
    ["2015-6", undefined, "Juni 2015", "a month without its leading zero is no editable form, but a date"],
    ["June 3, 2014", undefined, "Juni 2014", "another date text is read as a date"],
    ["irgendwann", undefined, "irgendwann", "a text that is no date is shown as it is"],
  ])("%s → %s / %s (%s)", (text, editable, shown, _why) => {
    expect(editableDate(text)).toBe(editable);
    expect(displayDate(text).replace(/\.$/, "")).toBe(shown.replace(/\.$/, ""));
  });

  it("writes the month in German even in English", () => {
    setLocaleForTest("en");
    try {
      expect(displayDate("2015-03")).toBe("März 2015");
      expect(displayDate(null)).toBe("present");
    } finally {
      setLocaleForTest("de");
    }
  });
});

describe("stationFields and withField", () => {
  const stored = station({
    name: "Acme",
    role: "CTO",
    since: "2014-02-01",
    until: "2018-12",
    description: "Aufbau",
  });

  it.each([
    {
      why: "a past station sends everything it has",
      station: stored,
      fields: { company: "Acme", role: "CTO", from: "2014-02", to: "2018-12", description: "Aufbau" },
    },
    {
      why: "a current station sends no end, even when one is stored",
      station: { ...stored, current: true },
      fields: { company: "Acme", role: "CTO", from: "2014-02", description: "Aufbau" },
    },
    {
      why: "missing and unreadable values are left out",
      station: station({ name: "Acme", role: "", since: "früher" }),
      fields: { company: "Acme" },
    },
  ])("$why", ({ station: s, fields }) => {
    expect(stationFields(s)).toEqual(fields);
  });

  it.each([
    ["role", "CEO", { company: "Acme", role: "CEO", from: "2014-02", to: "2018-12", description: "Aufbau" }],
    ["role", null, { company: "Acme", from: "2014-02", to: "2018-12", description: "Aufbau" }],
    ["to", null, { company: "Acme", role: "CTO", from: "2014-02", description: "Aufbau" }],
  ] as const)("%s = %s replaces only that field", (field, value, expected) => {
    expect(withField(stationFields(stored), field, value)).toEqual(expected);
  });
});

describe("checkStationForm", () => {
  const form = { company: "Acme", role: "", from: "", to: "", description: "" };
  it.each([
    ["a typed company alone", form, { ok: true, fields: { company: "Acme" } }],
    [
      "values are trimmed, empty ones left out",
      { ...form, company: " Acme ", role: " CFO ", from: "2015-06", to: " 2019 " },
      { ok: true, fields: { company: "Acme", role: "CFO", from: "2015-06", to: "2019" } },
    ],
    ["a blank company", { ...form, company: "  " }, { ok: false, error: "Bitte gib die Firma an." }],
    ["a start in another format", { ...form, from: "06/2015" }, { ok: false, error: "Format: JJJJ oder JJJJ-MM." }],
    ["an end in another format", { ...form, to: "2019-1" }, { ok: false, error: "Format: JJJJ oder JJJJ-MM." }],
  ])("%s", (_why, values, expected) => {
    expect(checkStationForm(values)).toEqual(expected);
  });
});

describe("isNewCompanyValid", () => {
  it.each([
    ["Acme", "acme.de", true, "a name and a dotted domain"],
    [" A ", "acme.de", false, "a one-letter name"],
    ["Acme", "acmede", false, "a domain without a dot"],
    ["Acme", "a.d", false, "a domain shorter than four characters"],
    ["Acme", " a.de ", true, "blanks around the domain do not count"],
  ])("%s / %s → %s (%s)", (name, domain, valid) => {
    expect(isNewCompanyValid(name, domain)).toBe(valid);
  });
});
