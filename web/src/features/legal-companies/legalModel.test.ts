import { describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import {
  calendarDate,
  distinctLegalName,
  lifecycleLabel,
  lifecycleTone,
  money,
  schemeLabel,
  totalRaised,
} from "./legalModel";

withLocale("en");

// Spaces in formatted amounts are narrow no-break spaces; compare them as plain ones.
const plain = (text: string) => text.replace(/\s/g, " ");

describe("amounts in German format in every language", () => {
  it.each([
    ["25000", "EUR", 2, "25.000,00 €", "share capital with two decimals"],
    ["1000000", "EUR", 0, "1.000.000 €", "a funding amount without decimals"],
    ["12500.5", null, 2, "12.500,50", "no currency code gives a plain number"],
    ["rund 2 Mio.", "EUR", 0, "rund 2 Mio. EUR", "text that is no number stays, with the code after it"],
    ["5000", "??", 0, "5000 ??", "an unusable currency code falls back to the text"],
    ["", "EUR", 2, "–", "no amount"],
    [null, null, 2, "–", "nothing at all"],
  ])("%s %s → %s (%s)", (amount, currency, decimals, expected, _reason) => {
    expect(plain(money(amount, currency, decimals))).toBe(expected);
  });

  it("lists the amounts of the rounds side by side, leaving out rounds without one", () => {
    const round = (id: string, amount: string | null) => ({
      id,
      stage: id,
      announcedAt: null,
      amount,
      currency: "EUR",
    });
    expect(plain(totalRaised([round("a", "1500000"), round("b", null), round("c", "8000000")]))).toBe(
      "1.500.000 € · 8.000.000 €",
    );
    expect(totalRaised([round("b", null)])).toBe("–");
  });
});

describe("labels", () => {
  it.each([
    ["2018-03-14", "14. März 2018"],
    [" 2018-03-14 ", "14. März 2018"],
    ["März 2018", "März 2018"],
    ["", "–"],
  ])("calendar date %j → %s", (text, expected) => expect(calendarDate(text)).toBe(expected));

  it.each([
    ["active", "Active", "green"],
    ["insolvency", "Insolvency", "orange"],
    [" liquidation ", "liquidation", "neutral"],
    ["", "–", "neutral"],
  ])("lifecycle %j → %s, %s", (status, label, tone) => {
    expect(lifecycleLabel(status)).toBe(label);
    expect(lifecycleTone(status)).toBe(tone);
  });

  it.each([
    ["de_handelsregister", "Handelsregister"],
    ["eu_vat", "VAT / USt-ID"],
    ["lei_code", "lei code"],
  ])("scheme %s → %s", (scheme, label) => expect(schemeLabel(scheme)).toBe(label));

  it.each([
    ["Nordwind", "Nordwind GmbH", "Nordwind GmbH"],
    ["Nordwind GmbH", " nordwind gmbh ", null],
    ["Nordwind", "  ", null],
  ])("legal name beside %j: %j → %j", (name, legalName, expected) => {
    expect(distinctLegalName({ name, legalName })).toBe(expected);
  });
});
