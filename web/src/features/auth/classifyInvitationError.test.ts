import { describe, expect, it } from "vitest";
import { RPCError } from "../../api";
import { setLocaleForTest, withLocale } from "../../ui/testLocale";
import { classifyInvitationError } from "./classifyInvitationError";

const GENERIC = "Die Einladung konnte nicht angenommen werden.";
const NOT_FOUND = "Diese Einladung gibt es nicht.";

describe("classifyInvitationError", () => {
  withLocale("de");

  it.each<[string, unknown, unknown]>([
    [
      "server's German used text",
      new RPCError("CONFLICT", { message: "Diese Einladung wurde schon verwendet." }),
      { state: "used" },
    ],
    ["English used text", new Error("Invitation ALREADY USED"), { state: "used" }],
    [
      "server's German expired text",
      new RPCError("GONE", { status: 410, message: "Diese Einladung ist abgelaufen." }),
      { state: "expired" },
    ],
    ["English expired text", new Error("token expired"), { state: "expired" }],
    [
      "server's not-found text",
      new RPCError("NOT_FOUND", { message: "Diese Einladung gibt es nicht." }),
      { state: "error", message: NOT_FOUND },
    ],
    ["bare NOT_FOUND", new RPCError("NOT_FOUND"), { state: "error", message: NOT_FOUND }],
    ["code in the text", "NOT_FOUND", { state: "error", message: NOT_FOUND }],
    [
      "anything else",
      new RPCError("INTERNAL_SERVER_ERROR", { message: "Datenbank gesperrt" }),
      { state: "error", message: GENERIC },
    ],
    ["network failure", new TypeError("Failed to fetch"), { state: "error", message: GENERIC }],
    [
      "the reason decides, whatever the text",
      new RPCError("GONE", { status: 410, message: "Gone.", data: { reason: "invite_expired", params: {} } }),
      { state: "expired" },
    ],
    [
      "another refusal with a reason is told as such",
      new RPCError("UNAUTHORIZED", { message: "Please sign in.", data: { reason: "sign_in", params: {} } }),
      { state: "error", message: "Bitte melde dich an." },
    ],
  ])("%s", (_, error, expected) => {
    expect(classifyInvitationError(error)).toEqual(expected);
  });

  it("gives the English texts in English", () => {
    setLocaleForTest("en");
    expect(classifyInvitationError(new RPCError("NOT_FOUND"))).toEqual({
      state: "error",
      message: "This invitation does not exist.",
    });
    setLocaleForTest("de");
  });
});
