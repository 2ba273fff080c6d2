import { describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { checkContact, createdMessage, type ContactForm } from "./addContactRules";

withLocale("de");

const form = (values: Partial<ContactForm>): ContactForm => ({
  firstName: "",
  lastName: "",
  email: "",
  phone: "",
  ...values,
});

describe("checking the add-contact form", () => {
  it.each([
    ["an empty form names both names and the missing contact at once", {}, ["firstName", "lastName", "contact"]],
    ["blanks count as empty", { firstName: "  ", lastName: " ", email: " " }, ["firstName", "lastName", "contact"]],
    [
      "a two-character phone without e-mail is only a phone error",
      { firstName: "A", lastName: "B", phone: "12" },
      ["phone"],
    ],
    ["a blank before the @ is refused", { firstName: "A", lastName: "B", email: "lena @firma.de" }, ["email"]],
    // The server's rule is stricter than "something@something.something".
    [
      "an address the server would refuse is refused here",
      { firstName: "A", lastName: "B", email: "lena@firma.d" },
      ["email"],
    ],
    ["an e-mail alone is enough", { firstName: "A", lastName: "B", email: "lena@firma.de" }, []],
    ["a phone alone is enough", { firstName: "A", lastName: "B", phone: "+49 30 1234567" }, []],
  ])("%s", (_reason, values, fields) => {
    expect(Object.keys(checkContact(form(values)).errors).sort()).toEqual([...fields].sort());
  });

  it("sends the trimmed names joined by a blank and leaves out empty ways to reach", () => {
    expect(checkContact(form({ firstName: " Lena ", lastName: " Schmidt", phone: " 030 123 " })).input).toEqual({
      displayName: "Lena Schmidt",
      phone: "030 123",
    });
  });

  it("words the toast by what the server found", () => {
    const answer = { displayName: "Lena Schmidt" };
    expect(createdMessage({ ...answer, matched: false, claimed: false })).toBe("Lena Schmidt wurde angelegt.");
    expect(createdMessage({ ...answer, matched: true, claimed: false })).toBe(
      "Lena Schmidt war schon in deinem Netzwerk.",
    );
    expect(createdMessage({ ...answer, matched: true, claimed: true })).toBe(
      "Lena Schmidt ist jetzt auch in deinem Netzwerk.",
    );
  });
});
