import { normalizeEmail, type EmailSuggestion, type PersonSource, type RecordField } from "@pylo/contract";
import { describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { attributeEditText, attributeInput } from "./attributeInput";
import { addEmailFlow, type EmailFlowSteps } from "./emailFlow";
import { flagEmojiForPhone, phoneTypeLabel, sortedPhones, telHref } from "./phoneRules";
import { claimState, headerOwners, relationshipRows } from "./personModel";

withLocale("de");

const flag = (country: string) => String.fromCodePoint(...[...country].map((c) => 127462 + c.charCodeAt(0) - 65));

describe("normalizeEmail", () => {
  it.each([
    [" Max.Mustermann+crm@GoogleMail.com ", "maxmustermann@gmail.com", "consumer domain: dots, suffix and domain fold"],
    ["m.a.x@gmail.com", "max@gmail.com", "every dot of the local part goes"],
    ["Max.Mustermann+crm@firma.de", "max.mustermann+crm@firma.de", "other domains keep dots and suffix"],
    ["A.B@c@gmail.com", "ab@c@gmail.com", "the last @ splits off the domain"],
    ["KeinAt", "keinat", "no @: only lower-cased"],
  ])("%s → %s (%s)", (typed, normal, _reason) => {
    expect(normalizeEmail(typed)).toBe(normal);
  });
});

describe("adding an e-mail address", () => {
  const holder = (kind: "person" | "company", email = "maxmustermann@gmail.com", merges = true): EmailSuggestion => ({
    email,
    kind,
    ownerId: "00000000-0000-4000-8000-000000000001",
    ownerLabel: kind === "person" ? "M. Mustermann" : "Muster GmbH",
    merges: kind === "person" && merges,
  });
  function steps(found: readonly EmailSuggestion[] | Error, yes: boolean) {
    const s = {
      suggest: vi.fn(() => (found instanceof Error ? Promise.reject(found) : Promise.resolve(found))),
      confirm: vi.fn(() => Promise.resolve(yes)),
      addEmail: vi.fn(() => Promise.resolve({ mergedFrom: "M. Mustermann" })),
      claimCompanyEmail: vi.fn(() => Promise.resolve({ companyName: "Muster GmbH" })),
    } satisfies EmailFlowSteps;
    return s;
  }
  const typed = "Max.Mustermann+crm@gmail.com";

  it.each([
    ["another card holds the mailbox, merge accepted", [holder("person")], true, "addEmail", "added"],
    ["another card holds it, merge declined", [holder("person")], false, null, "declined"],
    ["a card the server would not merge holds it", [holder("person", undefined, false)], false, "addEmail", "added"],
    ["a company holds it, move accepted", [holder("company")], true, "claimCompanyEmail", "claimed"],
    ["a company holds it, move declined", [holder("company")], false, null, "declined"],
    ["only near matches", [holder("person", "maxmustermann2@gmail.com")], true, "addEmail", "added"],
    ["nobody holds it", [], true, "addEmail", "added"],
    ["the look-up failed", new Error("offline"), true, "addEmail", "added"],
  ] as const)("%s", async (_, found, yes, sent, kind) => {
    const s = steps(found, yes);
    const result = await addEmailFlow(typed, s);
    expect(result.kind).toBe(kind);
    expect(s.suggest).toHaveBeenCalledWith("maxmustermann@gmail.com");
    for (const step of ["addEmail", "claimCompanyEmail"] as const) {
      // The address goes out as typed, not in its compared form.
      if (step === sent) expect(s[step]).toHaveBeenCalledWith(typed);
      else expect(s[step]).not.toHaveBeenCalled();
    }
  });

  it("names the card that would be merged in the question", async () => {
    const s = steps([holder("person")], false);
    await addEmailFlow(typed, s);
    expect(s.confirm).toHaveBeenCalledWith({
      title: "E-Mail verbinden und zusammenführen?",
      description:
        "Möchtest du diese E-Mail wirklich mit diesem Kontakt verbinden? Dann wird dieser Kontakt mit M. Mustermann zusammengeführt.",
    });
  });
});

describe("phone numbers", () => {
  it.each([
    ["0049 (30) 123-45 67", flag("DE"), "00 becomes +, spaces, parentheses and hyphens go"],
    ["+352 621 123456", flag("LU"), "a three-digit code wins over nothing shorter"],
    ["+358 40 1234567", flag("FI"), "+358 before +35…"],
    ["+420 601 123 456", flag("CZ"), "three-digit code"],
    ["+7 495 1234567", flag("RU"), "one-digit code"],
    ["+1 212 555 0100", null, "a code the table does not know"],
    ["030 1234567", null, "a national number has no flag"],
    ["+49/30 12", flag("DE"), "slashes are removed before matching"],
  ])("%s → %s (%s)", (phone, expected, _reason) => {
    expect(flagEmojiForPhone(phone)).toBe(expected);
  });

  it.each([
    [" +49 (30) 123-456 ", "tel:+4930123456"],
    ["Zentrale", "tel:Zentrale"], // nothing dialable left: the number as written
  ])("calls %s as %s", (phone, href) => {
    expect(telHref(phone)).toBe(href);
  });

  it.each([
    ["mobile", "Mobil"],
    [" Cell ", "Mobil"],
    ["WORK", "Arbeit"],
    ["home", "Privat"],
    ["other", "Sonstige"],
    ["Fax", "Fax"],
  ])("labels type %s as %s", (type, label) => {
    expect(phoneTypeLabel(type)).toBe(label);
  });

  it("orders numbers by their text", () => {
    const phones = ["+49 89", "+41 44", "0171"].map((phone, i) => ({ id: String(i), phone }));
    expect(sortedPhones(phones).map((p) => p.phone)).toEqual(["+41 44", "+49 89", "0171"]);
  });
});

describe("attribute values typed into the prompt", () => {
  const field = (dataType: RecordField["dataType"]): RecordField => ({
    id: "00000000-0000-4000-8000-000000000002",
    label: "Feld",
    display: null,
    dataType,
    options: [
      { id: "o1", label: "Warm" },
      { id: "o2", label: "Kalt" },
    ],
  });
  it.each([
    ["number", "12,5", { value: 12.5 }, "a decimal comma"],
    ["number", "1250", { value: 1250 }, "a whole number"],
    ["number", "1.250,5", { value: 1250.5 }, "German groups of thousands"],
    [
      "number",
      "12.5",
      {
        error:
          "Die Zahl für „Feld“ ist nicht eindeutig: Das Komma trennt die Nachkommastellen, Punkte die Tausender, zum Beispiel 12,5 oder 250.000.",
      },
      "an English decimal point is refused, not read as 125",
    ],
    ["number", "viel", { error: "„Feld“ braucht eine Zahl, zum Beispiel 1250 oder 12,5." }, "text would be NaN"],
    ["number", "  ", { value: null }, "empty clears"],
    ["date", "2024-02-29", { value: "2024-02-29" }, "a leap day"],
    ["date", "2023-02-29", { error: "„Feld“ braucht ein Datum im Format JJJJ-MM-TT." }, "no leap day that year"],
    ["date", "29.02.2024", { error: "„Feld“ braucht ein Datum im Format JJJJ-MM-TT." }, "another format"],
    ["select", " warm ", { value: "o1" }, "an option's label, any case"],
    ["select", "Heiß", { error: "„Feld“ kennt nur: Warm, Kalt." }, "no such option"],
    ["multi_select", "Warm, kalt", { value: ["o1", "o2"] }, "several options"],
    ["text", "  frei  ", { value: "frei" }, "text is trimmed"],
  ] as const)("%s %j → %j (%s)", (type, answer, expected, _reason) => {
    expect(attributeInput(field(type), answer)).toEqual(expected);
  });

  it.each([
    ["number", "250000", "250.000", "a stored number as German writes it"],
    ["text", "250000", "250000", "digits in a text attribute stay as they are"],
    ["number", null, "", "no value yet"],
  ] as const)("the prompt for %s %j starts from %j (%s)", (type, display, expected, _reason) => {
    expect(attributeEditText({ ...field(type), display })).toBe(expected);
  });
});

describe("who holds the card", () => {
  const source = (kind: PersonSource["kind"], userId: string, name: string | null, email: string | null = null) => ({
    kind,
    userId,
    name,
    email,
  });
  const sources = [
    source("created", "u1", "Anna"),
    source("shared", "u1", "Anna"),
    source("account", "u2", null, "jonas@x.example"),
    source("list", "u3", null, null),
  ];

  it("lists every name and kind once, in order of first appearance", () => {
    expect(relationshipRows(sources)).toEqual({
      owners: "Anna, jonas@x.example, u3",
      kinds: "Angelegt, Geteilt, Konto, Liste",
    });
  });

  it("shows each owner once in the header and leaves out the lists", () => {
    expect(headerOwners(sources)).toEqual([
      { userId: "u1", name: "Anna" },
      { userId: "u2", name: "jonas@x.example" },
    ]);
  });

  it.each([
    ["p1", [], "mine"],
    ["p2", [{ personId: "p2" }], "suggested"],
    ["p3", [{ personId: "p2" }], "none"],
  ] as const)("claim state of %s", (personId, suggestions, state) => {
    expect(claimState(personId, "p1", suggestions)).toBe(state);
  });
});
