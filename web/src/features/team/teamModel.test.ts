import { describe, expect, it } from "vitest";
import { isInviteEmail } from "@pylo/contract";
import { invitationToken } from "./teamModel";

describe("pasted invitation", () => {
  it.each<[string, string | undefined, string]>([
    [
      "https://pylo.example/einladung/Abc_def-123?utm=x",
      "Abc_def-123",
      "a whole link with a query joins with the token alone",
    ],
    ["  Abc_def-123  ", "Abc_def-123", "a bare token of ten or more allowed characters"],
    ["Abc_def-12", "Abc_def-12", "exactly ten characters are enough"],
    ["Abc_def-1", undefined, "nine characters are not"],
    ["https://pylo.example/invite/Abc_def-123", undefined, "a link of another form"],
    ["https://pylo.example/einladung/kurz", undefined, "a link whose token is too short"],
  ])("%s → %s", (text, token) => {
    expect(invitationToken(text)).toBe(token);
  });
});

describe("invitation e-mail check", () => {
  it.each([
    ["kollegin@firma.de", true, "an ordinary address"],
    ["a@b.c", true, "the dot only has to sit inside the domain"],
    ["jemand@localhost", false, "a domain without a dot"],
    ["jemand@.de", false, "a dot as the domain's first character"],
    ["jemand@firma.", false, "a dot as the domain's last character"],
    ["je mand@firma.de", false, "a blank"],
    ["a@b@firma.de", false, "a second at sign"],
    ["@firma.de", false, "no local part"],
  ])("%s → %s", (text, ok) => {
    expect(isInviteEmail(text)).toBe(ok);
  });
});
