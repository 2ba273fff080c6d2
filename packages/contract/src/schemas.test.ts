import { describe, expect, it } from "vitest";
import type { z } from "zod";
import {
  BoardLayout,
  CompaniesListInput,
  DEFAULT_LAYOUT_CONFIG,
  FilterCondition,
  FilterGroup,
  LinkedInSettings,
  LoginInput,
  PeopleListInput,
  ResolutionDecision,
  SignupInput,
  SyncLeaseInput,
  TableLayout,
  WhatsAppMessage,
  WhatsAppMessageBatch,
  isBoardStage,
  isGroup,
} from "./index";

const firstMessage = (schema: z.ZodType, value: unknown, field: string) => {
  const result = schema.safeParse(value);
  if (result.success) return undefined;
  return result.error.issues.find((i) => i.path[0] === field)?.message;
};

const message = (over: Partial<z.input<typeof WhatsAppMessage>> = {}) => ({
  externalId: "m1",
  chatId: "c1",
  direction: "inbound",
  text: "Hallo",
  occurredAt: "2025-03-01T10:00:00Z",
  ...over,
});

describe("sign-in and sign-up forms", () => {
  it.each([
    [LoginInput, { email: "anna@firma.d", password: "x" }, "email", "Bitte gib eine gueltige E-Mail-Adresse ein."],
    [LoginInput, { email: ".anna@firma.de", password: "x" }, "email", "Bitte gib eine gueltige E-Mail-Adresse ein."],
    [LoginInput, { email: "anna@firma.de", password: "" }, "password", "Bitte gib dein Passwort ein."],
    [LoginInput, { email: "anna@firma.de" }, "password", "Bitte gib dein Passwort ein."],
    [SignupInput, { name: "A", email: "a@b.de", password: "12345678" }, "name", "Bitte gib deinen Namen ein."],
    [
      SignupInput,
      { name: "Anna", email: "a@b.de", password: "1234567" },
      "password",
      "Das Passwort braucht mindestens 8 Zeichen.",
    ],
  ])("%#: reports the form's own text under the field", (schema, value, field, expected) => {
    expect(firstMessage(schema, value, field)).toBe(expected);
  });

  it("accepts a valid sign-up and drops unknown fields", () => {
    expect(SignupInput.parse({ name: "Anna", email: "anna.b+crm@firma.de", password: "12345678", extra: 1 })).toEqual({
      name: "Anna",
      email: "anna.b+crm@firma.de",
      password: "12345678",
    });
  });
});

describe("list inputs", () => {
  it("fills the defaults of the people list", () => {
    expect(PeopleListInput.parse({})).toEqual({
      networkChannel: "crm",
      scope: "mein",
      sort: "interaction",
      limit: 50,
      offset: 0,
    });
    expect(PeopleListInput.partial().parse({})).toMatchObject({ limit: 50, offset: 0, scope: "mein" });
  });

  it.each([
    [PeopleListInput, { limit: 0 }],
    [PeopleListInput, { limit: 101 }],
    [PeopleListInput, { scoreMin: 50.5 }],
    [PeopleListInput, { offset: -1 }],
    [PeopleListInput, { teamAccountId: "not-a-uuid" }],
    [CompaniesListInput, { sort: "strength" }],
  ])("%#: refuses %o", (schema, value) => {
    expect(schema.safeParse(value).success).toBe(false);
  });
});

describe("filters and layouts", () => {
  const condition: FilterCondition = { field: "tag", op: "in", value: ["Kunde"] };

  it.each([
    ["21 children", { op: "and", children: Array.from({ length: 21 }, () => condition) }, false],
    ["no children", { op: "and", children: [] }, false],
    ["20 children", { op: "and", children: Array.from({ length: 20 }, () => condition) }, true],
    ["a nested invalid group", { op: "or", children: [condition, { op: "not", children: [] }] }, false],
    ["nested groups", { op: "or", children: [condition, { op: "not", children: [condition] }] }, true],
  ])("a filter group with %s passes: %s", (_name, value, ok) => {
    expect(FilterGroup.safeParse(value).success).toBe(ok);
  });

  it.each([
    [0, false],
    [0.5, true],
    [20_000, true],
    [20_001, false],
  ])("within_km with radius %s passes: %s", (radius, ok) => {
    const value = { center_place_id: "7d3f5b2a-1c4e-4f6a-9b8c-2d1e0f3a4b5c", radius_km: radius };
    expect(FilterCondition.safeParse({ field: "place", op: "within_km", value }).success).toBe(ok);
  });

  it("bounds table columns and board badges", () => {
    expect(TableLayout.safeParse({ columns: Array.from({ length: 13 }, (_, i) => `c${i}`) }).success).toBe(false);
    expect(TableLayout.parse({ columns: ["name"] })).toEqual({ columns: ["name"], groupBy: null });
    expect(BoardLayout.safeParse({ title: "name", badges: ["a", "b", "c", "d"] }).success).toBe(false);
    expect(BoardLayout.parse({ title: "name" })).toEqual({
      title: "name",
      subtitle: null,
      badges: [],
      footer: null,
      groupBy: "stage",
      sumField: null,
    });
  });

  it("tells groups from conditions and board-by-stage from everything else", () => {
    expect(isGroup({ op: "and", children: [condition] })).toBe(true);
    expect(isGroup(condition)).toBe(false);
    expect(isBoardStage("board", "stage")).toBe(true);
    expect(isBoardStage("table", "stage")).toBe(false);
    expect(isBoardStage("board", "tag")).toBe(false);
    expect(isBoardStage("board", DEFAULT_LAYOUT_CONFIG.board.groupBy)).toBe(true);
  });
});

describe("sync records", () => {
  it.each([
    ["without seconds", "2025-03-01T10:00Z", false],
    ["with seconds and an offset", "2025-03-01T10:00:00+02:00", true],
    ["with a fraction", "2025-03-01T10:00:00.250Z", true],
    ["on a day that does not exist", "2025-02-30T10:00:00Z", false],
    ["without a zone", "2025-03-01T10:00:00", false],
  ])("a message time %s passes: %s", (_name, occurredAt, ok) => {
    expect(WhatsAppMessage.safeParse(message({ occurredAt })).success).toBe(ok);
  });

  it("bounds a message batch at 200", () => {
    const batch = (n: number) => ({
      connectedAccountId: "7d3f5b2a-1c4e-4f6a-9b8c-2d1e0f3a4b5c",
      messages: Array.from({ length: n }, (_, i) => message({ externalId: `m${i}` })),
    });
    expect(WhatsAppMessageBatch.safeParse(batch(200)).success).toBe(true);
    expect(WhatsAppMessageBatch.safeParse(batch(201)).success).toBe(false);
    expect(WhatsAppMessageBatch.parse(batch(1)).messages[0]!.kind).toBe("text");
  });

  it("fills lease defaults and bounds the lease time", () => {
    const base = { connectedAccountId: "7d3f5b2a-1c4e-4f6a-9b8c-2d1e0f3a4b5c", leaseOwner: "desktop-1" };
    expect(SyncLeaseInput.parse(base)).toMatchObject({ limit: 1, leaseSeconds: 120 });
    expect(SyncLeaseInput.safeParse({ ...base, leaseSeconds: 20 }).success).toBe(false);
  });

  it("keeps the defaults in the partial LinkedIn settings", () => {
    expect(LinkedInSettings.partial().parse({ dayStartHour: 9 })).toEqual({
      dayStartHour: 9,
      dayEndHour: 23,
      contactInfoOptIn: false,
      hardPauseCount7d: 0,
      needsRelogin: false,
      needsCaptcha: false,
      connectionsDiscovered: 0,
      profilesEnriched: 0,
      syncMessagesLater: false,
    });
  });

  it("tells resolution decisions apart by their action", () => {
    expect(ResolutionDecision.safeParse({ action: "create", confidence: 0.9, evidence: ["same_email"] }).success).toBe(
      true,
    );
    expect(ResolutionDecision.safeParse({ action: "create", confidence: 0.9, evidence: [] }).success).toBe(false);
    expect(ResolutionDecision.safeParse({ action: "skip", reason: "", evidence: [] }).success).toBe(false);
    expect(ResolutionDecision.safeParse({ action: "merge", confidence: 1, evidence: ["urn_exact"] }).success).toBe(
      false,
    );
  });
});

describe("evaluated code", () => {
  it("validates without constructing functions from text", () => {
    const original = globalThis.Function;
    let constructed = 0;
    globalThis.Function = new Proxy(original, {
      construct(target, args) {
        constructed++;
        return Reflect.construct(target, args);
      },
      apply(target, self, args) {
        constructed++;
        return Reflect.apply(target, self, args);
      },
    });
    try {
      PeopleListInput.parse({ search: "x", tags: ["a"] });
      FilterGroup.parse({ op: "and", children: [{ field: "tag", op: "in", value: ["a"] }] });
      LinkedInSettings.partial().parse({});
    } finally {
      globalThis.Function = original;
    }
    expect(constructed).toBe(0);
  });
});
