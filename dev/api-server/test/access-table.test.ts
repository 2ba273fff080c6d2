import { contract } from "@pylo/contract";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ACTORS, buildAccessWorld, type AccessWorld, type Actor, type Targets } from "./access-fixture";
import { rpc } from "./support";

// Who may see and change what, for every procedure of the contract. Each row names the records of
// one actor (see access-fixture.ts) and says what each actor must get:
//   ok   answered; a change of several records changed at least one
//   res  answered at the restricted level (the row's check says what stays hidden)
//   in   answered, and the actor's record is among the answer
//   out  answered, and the actor's record is not among the answer
//   404  the record is not there for this actor (its id tells nothing)
//   403  the actor sees the record but may not do this
//   ref  nothing changed: refused outright, or answered with what was refused and why
// Every call runs inside a savepoint that is rolled back, so each row meets the same world.

type Code = "ok" | "res" | "in" | "out" | "404" | "403" | "ref";

interface Row {
  procedure: string;
  reason: string;
  /** The input for one actor; absent when the procedure names no record. */
  input?: (t: Targets, w: AccessWorld) => unknown;
  /** One code per actor, in the order of ACTORS. */
  expect?: string;
  /** For in/out: whether the actor's record is among the answer. */
  seen?: (body: any, t: Targets, w: AccessWorld) => boolean;
  /** Checks of the answer and the database before the call is rolled back. */
  check?: (body: any, t: Targets, w: AccessWorld, actor: Actor) => void;
}

// Expectations that recur, one code per actor: owner; colleague (a team-shared record); viaList (a
// record seen only through a list shared into the team); private (the owner's private record);
// unshown (a card on the shared list that the list does not show); otherTeam; left; removed;
// demoted (former owner, now member). Besides the person, the unshown column names the owner's
// private records, as the private column does.
const READ_PERSON = "ok   ok   res  404  404  404  404  404  ok";
const EDIT_PERSON = "ok   ok   403  404  404  404  404  404  ok";
const OWN = "ok   403  403  404  404  404  404  404  403";
const OWN_BULK = "ok   ref  ref  ref  ref  ref  ref  ref  ref";
const EDIT_BULK = "ok   ok   ref  ref  ref  ref  ref  ref  ok";
const READ_RECORD = "ok   ok   ok   404  404  404  404  404  ok";
const CHANGE_LIST = "ok   403  403  404  404  404  404  404  403";
const MEMBERS_ONLY = "ok   ok   ok   ok   ok   403  403  403  ok";
const OWNER_ONLY = "ok   404  404  404  404  404  404  404  404";
const MINE = "in   out  out  out  out  out  out  out  out";

const ids = (body: any[]) => body.map((r) => r.id as string);
const teamScope = (_t: Targets, w: AccessWorld) => ({ scope: "team", teamAccountId: w.team });
const invitationId = (w: AccessWorld, token: string) =>
  (w.server.db.prepare("SELECT id FROM invitation WHERE token = ?").get(token) as { id: string }).id;
const VIEW_CONFIG = {
  table: { columns: ["name"], groupBy: null },
  board: { title: "name", subtitle: null, badges: [], footer: null, groupBy: "stage", sumField: null },
};

/** The addresses, notes and mail subjects of a card that only full access shows. */
function assertRestricted(profile: any, t: Targets) {
  expect(profile.accessLevel).not.toBe("full");
  const text = JSON.stringify(profile);
  for (const secret of [t.person.email, "privat@", "+49 40", "1980-04-02", "Kennengelernt", "Bernd", "linkedin.com"]) {
    expect(text, `restricted answer shows "${secret}"`).not.toContain(secret);
  }
}

const ROWS: Row[] = [
  // companies
  {
    procedure: "companies.total",
    input: teamScope,
    expect: MEMBERS_ONLY,
    reason: "counting a team's companies needs membership",
  },
  {
    procedure: "companies.list",
    input: () => ({ scope: "mein", sort: "name", limit: 100, offset: 0 }),
    expect: MINE,
    seen: (b, t) => ids(b).includes(t.company),
    reason: "the own companies are the caller's alone",
  },
  {
    procedure: "companies.people",
    input: (t) => ({ companyLocalId: t.company }),
    expect: READ_RECORD,
    reason: "a company's people are read where the company is seen",
  },
  {
    procedure: "companies.get",
    input: (t) => ({ id: t.company }),
    expect: READ_RECORD,
    reason: "a company is read where it is at home or shared",
  },
  {
    procedure: "companies.enrich",
    input: (t) => ({ companyLocalId: t.company, domain: "kai-werft.example" }),
    expect: OWN,
    reason: "only records at home in the caller's accounts are enriched",
  },
  { procedure: "companies.extract", reason: "names no record: extracts from the caller's own mail" },
  {
    procedure: "companies.link",
    input: (t, w) => ({ companyLocalIds: [t.company, w.companies.spare], teamAccountId: w.team }),
    expect: "ok   ok   ok   ref  ref  ref  ref  ref  ok",
    reason: "members link companies the team sees; outsiders and the private company are refused",
  },
  {
    procedure: "companies.mergeDirect",
    input: (t, w) => ({ keepCompanyLocalId: t.company, dropCompanyLocalId: w.companies.spare }),
    expect: OWN,
    reason: "only the owner merges her companies away",
  },
  {
    procedure: "companies.remove",
    input: (t) => ({ companyLocalIds: [t.company] }),
    expect: OWN_BULK,
    reason: "only own companies are deleted; the rest is reported as refused",
  },
  {
    procedure: "companies.share",
    input: (t, w) => ({ companyLocalIds: [w.companies.private, t.company], targetAccountId: w.team }),
    expect: OWN_BULK,
    reason: "only own companies are shared; the rest is reported as refused",
  },
  { procedure: "companies.duplicates", reason: "names no record: pairs among the caller's own companies" },
  {
    procedure: "companies.create",
    input: (t, w) => ({
      name: "Werft",
      domain: (w.server.db.prepare("SELECT domain FROM company WHERE id = ?").get(t.company) as { domain: string })
        .domain,
    }),
    expect: "in   in   in   out  out  out  out  out  in",
    seen: (b) => b.existing === true,
    reason: "an existing company is reused only when the caller sees it",
  },

  // connections
  { procedure: "connections.syncStatus", reason: "names no record: the caller's own connected accounts" },
  { procedure: "connections.list", reason: "names no record: the caller's own connected accounts" },
  { procedure: "connections.start", reason: "names no record: starts a connection of the caller's own" },
  {
    procedure: "connections.disconnect",
    input: (_t, w) => ({ id: w.connections.google }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  {
    procedure: "connections.setSharing",
    input: (_t, w) => ({ id: w.connections.google, autoShareContacts: false }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  {
    procedure: "connections.sync",
    input: (_t, w) => ({ id: w.connections.google }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  {
    procedure: "connections.refresh",
    input: (_t, w) => ({ id: w.connections.google }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  {
    procedure: "connections.observations",
    input: (_t, w) => ({ connectedAccountId: w.connections.google, limit: 100 }),
    expect: OWNER_ONLY,
    reason: "raw observations stay with the connected account's user",
  },
  { procedure: "connections.gmailContactCreation", reason: "names no record: the caller's own setting" },
  { procedure: "connections.setGmailContactCreation", reason: "names no record: the caller's own setting" },

  // customFields
  {
    procedure: "customFields.list",
    input: (t) => ({ subjectType: "person", listId: t.list.id }),
    expect: READ_RECORD,
    reason: "a list's attributes are read where the list is",
  },
  {
    procedure: "customFields.setValueMany",
    input: (t) => ({ fieldId: t.list.fieldId, subjectIds: [t.person.id], listId: t.list.id, value: 7 }),
    expect: "ok   403  403  404  404  404  404  404  403",
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "customFields.create",
    input: (t) => ({
      subjectType: "person",
      scope: "list",
      listId: t.list.id,
      key: "stufe",
      label: "Stufe",
      dataType: "text",
    }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "customFields.setValue",
    input: (t) => ({ fieldId: t.list.fieldId, subjectId: t.person.id, listId: t.list.id, value: 9 }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "customFields.archive",
    input: (t) => ({ id: t.list.fieldId }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "customFields.archiveImpact",
    input: (t) => ({ id: t.list.fieldId }),
    expect: CHANGE_LIST,
    reason: "asked before archiving, which only the list's owner may",
  },

  { procedure: "heute.overview", reason: "names no record: the caller's own day" },

  // legalOrganisations
  {
    procedure: "legalOrganisations.total",
    input: (t, w) => ({ ...teamScope(t, w), recordStatus: "all" }),
    expect: MEMBERS_ONLY,
    reason: "counting a team's legal entities needs membership",
  },
  {
    procedure: "legalOrganisations.list",
    input: () => ({ scope: "mein", recordStatus: "all", limit: 100, offset: 0 }),
    expect: MINE,
    seen: (b, t) => ids(b).includes(t.legal),
    reason: "the own legal entities are the caller's alone",
  },
  {
    procedure: "legalOrganisations.get",
    input: (t) => ({ id: t.legal }),
    expect: READ_RECORD,
    reason: "a legal entity is read where it is at home or shared",
  },
  {
    procedure: "legalOrganisations.suggest",
    input: (t, w) => ({
      q: (w.server.db.prepare("SELECT name FROM legal_organisation WHERE id = ?").get(t.legal) as { name: string })
        .name,
      limit: 8,
    }),
    expect: "in   out  out  out  out  out  out  out  out",
    seen: (b, t) => ids(b).includes(t.legal),
    reason: "suggestions offer only what the caller may merge with: her own legal entities",
  },
  {
    procedure: "legalOrganisations.enrich",
    input: (t) => ({ legalOrganisationId: t.legal, domain: "kai-holding.example" }),
    expect: OWN,
    reason: "only records at home in the caller's accounts are enriched",
  },
  {
    procedure: "legalOrganisations.mergeDirect",
    input: (t, w) => ({ keepLegalOrganisationId: t.legal, dropLegalOrganisationId: w.legal.spare }),
    expect: OWN,
    reason: "only the owner merges her legal entities away",
  },

  // linkedin
  { procedure: "linkedin.connectionStatus", reason: "names no record: the caller's own LinkedIn account" },
  { procedure: "linkedin.progress", reason: "names no record: the caller's own LinkedIn account" },
  { procedure: "linkedin.createLive", reason: "names no record: creates the caller's own LinkedIn account" },
  {
    procedure: "linkedin.updateSettings",
    input: (_t, w) => ({ id: w.connections.linkedin, settings: { needsCaptcha: false } }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  { procedure: "linkedin.resync", reason: "names no record: the caller's own LinkedIn account" },
  {
    procedure: "linkedin.disconnect",
    input: (_t, w) => ({ id: w.connections.linkedin, deleteStaging: true }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  {
    procedure: "linkedin.setPersonLink",
    input: (t) => ({ personId: t.person.id, url: "https://www.linkedin.com/in/neu" }),
    expect: EDIT_PERSON,
    reason: "master data of a card is changed where the card is seen in full",
  },
  {
    procedure: "linkedin.enrichPerson",
    input: (t) => ({ personId: t.person.id }),
    expect: EDIT_PERSON,
    reason: "enriching changes the card: only where it is seen in full",
  },

  // lists
  {
    procedure: "lists.list",
    input: () => ({ filter: "mine" }),
    expect: "in   out  out  out  out  out  out  out  out",
    seen: (b, t) => ids(b).includes(t.list.id),
    reason: "the caller's own lists are theirs alone",
  },
  {
    procedure: "lists.addMembers",
    input: (t, w) => ({ listId: t.list.id, subjectIds: [w.cards.duplicate.id] }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.get",
    input: (t) => ({ id: t.list.id, limit: 50, offset: 0, columns: [t.recordColumn] }),
    expect: READ_RECORD,
    reason: "a list is read by its owner and the teams it is shared into",
    check: (b, _t, w, actor) => {
      expect(ids(b.members), "a member the list cannot show is not listed").not.toContain(w.unshown.id);
      const lars = b.members.find((m: any) => m.id === w.cards.viaList.id);
      expect(lars, "the list shows its owner's card").toBeDefined();
      if (actor !== "owner") {
        expect(lars.accessLevel, "members seen only through the list are restricted").not.toBe("full");
      }
      const attribute = expect(JSON.stringify(b), "an everywhere-attribute shows only with full access");
      if (actor === "owner") attribute.toContain("Messe Nord");
      else attribute.not.toContain("Messe Nord");
    },
  },
  { procedure: "lists.fields", reason: "names no record: the rule fields of a subject type" },
  { procedure: "lists.previewRule", reason: "names no record: a rule over the caller's own records" },
  { procedure: "lists.create", reason: "names no record: creates a list of the caller's own" },
  {
    procedure: "lists.pin",
    input: (t) => ({ listId: t.list.id }),
    expect: READ_RECORD,
    reason: "a user pins any list they may read",
  },
  {
    procedure: "lists.unpin",
    input: (t) => ({ listId: t.list.id }),
    expect: READ_RECORD,
    reason: "unpinning a list the caller cannot read answers as pinning does",
  },
  {
    procedure: "lists.share",
    input: (t, w) => ({ id: t.list.id, targetAccountId: w.team }),
    expect: CHANGE_LIST,
    reason: "only the owner shares her list",
  },
  {
    procedure: "lists.unshare",
    input: (t, w) => ({ id: t.list.id, targetAccountId: w.team }),
    expect: READ_RECORD,
    reason: "the owner withdraws her list; a member removes it from their team's space",
  },
  { procedure: "lists.sharedIn", reason: "names no record: lists shared into the caller's teams" },
  {
    procedure: "lists.shares",
    input: (t) => ({ id: t.list.id }),
    expect: CHANGE_LIST,
    reason: "where a list is shared is its owner's business",
  },
  {
    procedure: "lists.remove",
    input: (t) => ({ ids: [t.list.id] }),
    expect: OWN_BULK,
    reason: "only own lists are deleted; the rest is reported as refused",
  },
  {
    procedure: "lists.update",
    input: (t) => ({ id: t.list.id, name: "Umbenannt", description: null }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.setTeamVisible",
    input: (t) => ({ id: t.list.id, teamVisible: true }),
    expect: CHANGE_LIST,
    reason: "only the owner decides who sees her list",
  },
  {
    procedure: "lists.duplicate",
    input: (t) => ({ id: t.list.id }),
    expect: READ_RECORD,
    reason: "a copy takes the structure without entries into the caller's own space",
  },
  {
    procedure: "lists.materialize",
    input: (t) => ({ listId: t.smartList }),
    expect: READ_RECORD,
    reason: "whoever reads a Smart List may have it recalculated by its own rule",
  },
  {
    procedure: "lists.freeze",
    input: (t) => ({ id: t.smartList }),
    expect: CHANGE_LIST,
    reason: "only the owner freezes her list",
  },
  {
    procedure: "lists.removeMembers",
    input: (t) => ({ listId: t.list.id, subjectIds: [t.person.id] }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.quickAdd",
    input: (t) => ({ listId: t.list.id, name: "Quirin Schnell" }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.stages",
    input: (t) => ({ listId: t.list.id }),
    expect: READ_RECORD,
    reason: "a list's stages are read where the list is",
  },
  {
    procedure: "lists.boardStats",
    input: (t) => ({ listId: t.list.id }),
    expect: READ_RECORD,
    reason: "a list's board is read where the list is",
  },
  {
    procedure: "lists.createStage",
    input: (t) => ({ listId: t.list.id, name: "Abschluss" }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.moveToStage",
    input: (t) => ({ listId: t.list.id, subjectId: t.person.id, stageId: t.list.stageId }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.exportCsv",
    input: (t) => ({ id: t.list.id }),
    expect: READ_RECORD,
    reason: "a list is exported where it is read, at the reader's level",
    check: (b, _t, w, actor) => {
      // The owner's export carries the card's address and attribute; a restricted reader's does not.
      const csv = (what: string) => expect(b.csv, `${what} with full access only`);
      if (actor === "owner") {
        csv("the address").toContain(w.cards.viaList.email);
        csv("the everywhere-attribute").toContain("Messe Nord");
      } else {
        csv("the address").not.toContain(w.cards.viaList.email);
        csv("the everywhere-attribute").not.toContain("Messe Nord");
      }
    },
  },
  {
    procedure: "lists.importRows",
    input: (t) => ({ listId: t.list.id, rows: [{ name: "Ida Import", email: "ida@import.example" }] }),
    expect: CHANGE_LIST,
    reason: "a list shared into the team is view only",
  },
  {
    procedure: "lists.forSubject",
    input: (t) => ({ subjectId: t.person.id, subjectType: "person" }),
    expect: READ_RECORD,
    reason: "a person's lists are read where the person is",
  },

  // views
  {
    procedure: "views.list",
    input: (t) => ({ listId: t.list.id }),
    expect: READ_RECORD,
    reason: "a list's views are read where the list is",
  },
  {
    procedure: "views.create",
    input: (t) => ({ listId: t.list.id, name: "Neu", defaultLayout: "table", layoutConfig: VIEW_CONFIG }),
    expect: READ_RECORD,
    reason: "a view is its maker's own: whoever reads a list may keep views of it",
  },
  {
    procedure: "views.update",
    input: (t) => ({ id: t.list.viewId, name: "Umbenannt" }),
    expect: CHANGE_LIST,
    reason: "a view the team sees is changed only by its maker",
  },
  {
    procedure: "views.remove",
    input: (t) => ({ id: t.list.viewId }),
    expect: CHANGE_LIST,
    reason: "a view the team sees is changed only by its maker",
  },

  // me
  { procedure: "me.identity", reason: "names no record: the caller's own card" },
  { procedure: "me.claimSuggestions", reason: "names no record: suggestions among the caller's cards" },
  {
    procedure: "me.claim",
    input: (t) => ({ personId: t.person.id }),
    expect: EDIT_PERSON,
    reason: "the caller claims a card they see in full",
  },
  {
    procedure: "me.teamRelations",
    input: (t) => ({ personId: t.person.id }),
    expect: READ_RECORD,
    reason: "who knows a person is read where the person is",
  },

  // merges
  { procedure: "merges.total", reason: "names no record: the caller's own merge suggestions" },
  {
    procedure: "merges.mergeDirect",
    input: (t, w) => ({ keepPersonId: t.person.id, dropPersonId: w.cards.duplicate.id }),
    expect: OWN,
    reason: "merging goes only with own cards",
  },
  { procedure: "merges.list", reason: "names no record: the caller's own merge suggestions" },
  {
    procedure: "merges.decide",
    input: (_t, w) => ({ decision: "reject", candidateId: w.mergeCandidate }),
    expect: OWNER_ONLY,
    reason: "a merge suggestion of the owner's account is hers to decide",
  },

  // people
  {
    procedure: "people.total",
    input: (t, w) => ({ ...teamScope(t, w), networkChannel: "all" }),
    expect: MEMBERS_ONLY,
    reason: "counting a team's people needs membership",
  },
  {
    procedure: "people.list",
    input: () => ({ scope: "mein", networkChannel: "all", sort: "name", limit: 100, offset: 0 }),
    expect: MINE,
    seen: (b, t) => ids(b).includes(t.person.id),
    reason: "a team's card is in nobody's own contacts but its owner's, also not after leaving",
  },
  {
    procedure: "people.link",
    input: (t, w) => ({ personIds: [t.person.id, w.cards.duplicate.id], teamAccountId: w.team }),
    expect: EDIT_BULK,
    reason: "members link cards the team sees in full",
  },
  {
    procedure: "people.share",
    input: (t, w) => ({ personIds: [w.cards.private.id, t.person.id], targetAccountId: w.team }),
    expect: OWN_BULK,
    reason: "only own cards are shared; the rest is reported as refused",
  },
  {
    procedure: "people.remove",
    input: (t) => ({ personIds: [t.person.id] }),
    expect: OWN_BULK,
    reason: "only own cards are deleted; the rest is reported as refused",
  },
  {
    procedure: "people.makeCompany",
    input: (t) => ({ personId: t.person.id }),
    expect: OWN,
    reason: "turning a card into a company deletes it: own cards only",
  },
  { procedure: "people.deleted", reason: "names no record: the caller's own trash" },
  {
    procedure: "people.restore",
    input: (_t, w) => ({ suppressionIds: [w.suppression] }),
    expect: OWN_BULK,
    reason: "the trash is its owner's",
  },
  {
    procedure: "people.get",
    input: (t) => ({ id: t.person.id }),
    expect: READ_PERSON,
    reason: "full where the card is seen, restricted through a shared list, else missing",
    check: (b, t, _w, actor) => {
      if (b.accessLevel !== "full" || actor === "viaList") assertRestricted(b, t);
      if (actor !== "owner")
        expect(JSON.stringify(b), "another user's mail subjects stay with her").not.toContain("Vertraulich");
    },
  },
  {
    procedure: "people.updateProfile",
    input: (t) => ({ id: t.person.id, displayName: "Neuer Name" }),
    expect: EDIT_PERSON,
    reason: "master data is changed where the card is seen in full",
  },
  {
    procedure: "people.addEmail",
    input: (t) => ({ personId: t.person.id, email: "neu@adresse.example" }),
    expect: EDIT_PERSON,
    reason: "addresses are changed where the card is seen in full",
  },
  {
    procedure: "people.claimCompanyEmail",
    input: (t) => ({ personId: t.person.id, email: "info@kai-werft.example" }),
    expect: "ok   404  403  404  404  404  404  404  404",
    reason:
      "the address is taken from a company at home in the caller's account; the team's company is not the colleague's",
  },
  {
    procedure: "people.removeEmail",
    input: (t) => ({ id: t.person.emailRowId }),
    expect: EDIT_PERSON,
    reason: "addresses are changed where the card is seen in full",
  },
  {
    procedure: "people.setPrimaryEmail",
    input: (t) => ({ id: t.person.emailRowId }),
    expect: EDIT_PERSON,
    reason: "addresses are changed where the card is seen in full",
  },
  {
    procedure: "people.suggestEmails",
    input: (t) => ({ q: t.person.email.slice(0, 8), limit: 8 }),
    expect: "in   in   out  out  out  out  out  out  in",
    seen: (b, t) => b.some((s: any) => s.ownerId === t.person.id),
    reason: "addresses are suggested only from cards seen in full",
  },
  {
    procedure: "people.addPhone",
    input: (t) => ({ personId: t.person.id, phone: "+49 30 7654321" }),
    expect: EDIT_PERSON,
    reason: "numbers are changed where the card is seen in full",
  },
  {
    procedure: "people.removePhone",
    input: (t) => ({ id: t.person.phoneRowId }),
    expect: EDIT_PERSON,
    reason: "numbers are changed where the card is seen in full",
  },
  {
    procedure: "people.setFact",
    input: (t) => ({ personId: t.person.id, factType: "location", value: "Bremen" }),
    expect: EDIT_PERSON,
    reason: "master data is changed where the card is seen in full",
  },
  {
    procedure: "people.conversation",
    input: (t) => ({ personId: t.person.id, limit: 20, offset: 0 }),
    expect: "ok   ok   403  404  404  404  404  404  ok",
    reason: "the conversation is read where the card is seen in full, each mail only by its mailbox's user",
    check: (b, _t, _w, actor) => {
      if (actor !== "owner")
        expect(JSON.stringify(b), "another user's mail subjects stay with her").not.toContain("Vertraulich");
    },
  },
  {
    procedure: "people.create",
    input: (t) => ({ displayName: "Gleiche Adresse", email: t.person.email }),
    expect: "in   out  out  out  out  out  out  out  out",
    seen: (b, t) => b.id === t.person.id,
    reason:
      "an address matches the caller's own card; whoever else adds it gets a card of their own, never a share of hers",
    check: (_b, t, w, actor) => {
      const carried = w.server.db
        .prepare("SELECT 1 FROM record_share WHERE subject_type = 'person' AND subject_id = ? AND account_id = ?")
        .get(t.person.id, t.home);
      expect(carried, `${actor} carries the card into their own account`).toBeUndefined();
    },
  },
  {
    procedure: "people.addStation",
    input: (t) => ({ personId: t.person.id, company: "Neue Werft", role: "Beirat" }),
    expect: EDIT_PERSON,
    reason: "the history is changed where the card is seen in full",
  },
  {
    procedure: "people.updateStation",
    input: (t) => ({ factId: t.person.stationId, company: "Werft AG", role: "Vorstand" }),
    expect: EDIT_PERSON,
    reason: "the history is changed where the card is seen in full",
  },
  {
    procedure: "people.removeStation",
    input: (t) => ({ factId: t.person.stationId }),
    expect: EDIT_PERSON,
    reason: "the history is changed where the card is seen in full",
  },

  // places
  { procedure: "places.autocomplete", reason: "names no record: place names" },
  { procedure: "places.mapMarkers", input: teamScope, expect: MEMBERS_ONLY, reason: "a team's map needs membership" },

  // tags
  {
    procedure: "tags.assignMany",
    input: (t) => ({ personIds: [t.person.id], name: "Neu" }),
    expect: EDIT_BULK,
    reason: "tags are set on cards seen in full; the rest is reported as refused",
  },
  {
    procedure: "tags.unassignMany",
    input: (t) => ({ personIds: [t.person.id], name: t.person.tagName }),
    expect: EDIT_BULK,
    reason: "tags are taken from cards seen in full; the rest is reported as refused",
  },
  { procedure: "tags.list", reason: "names no record: the caller's own tags" },
  {
    procedure: "tags.assign",
    input: (t) => ({ personId: t.person.id, name: "Neu" }),
    expect: EDIT_PERSON,
    reason: "tags are set where the card is seen in full",
  },
  {
    procedure: "tags.unassign",
    input: (t) => ({ personId: t.person.id, tagId: t.person.tagId }),
    expect: EDIT_PERSON,
    reason: "tags are taken where the card is seen in full",
  },

  { procedure: "search.suggest", reason: "names no record: suggestions from the caller's own network" },

  // sync
  {
    procedure: "sync.lease",
    input: (_t, w) => ({
      connectedAccountId: w.connections.linkedin,
      leaseOwner: "tabelle",
      limit: 1,
      leaseSeconds: 60,
    }),
    expect: OWNER_ONLY,
    reason: "a connected account's tasks are its user's alone",
  },
  {
    procedure: "sync.complete",
    input: (_t, w) => ({
      taskId: w.syncTask,
      connectedAccountId: w.connections.linkedin,
      leaseOwner: "fixture",
      ok: false,
      errorCode: "abgebrochen",
    }),
    expect: OWNER_ONLY,
    reason: "a connected account's tasks are its user's alone",
  },
  {
    procedure: "sync.pause",
    input: (_t, w) => ({ connectedAccountId: w.connections.linkedin, reason: "manual" }),
    expect: OWNER_ONLY,
    reason: "a connected account's tasks are its user's alone",
  },

  // team
  { procedure: "team.myAccounts", reason: "names no record: the caller's own accounts" },
  {
    procedure: "team.preview",
    input: (t) => ({ token: t.invitation }),
    expect: "ok   ok   ok   ok   ok   404  404  404  ok",
    reason: "an invitation of a creator who was demoted or left is void",
  },
  {
    procedure: "team.accept",
    input: (t) => ({ token: t.invitation }),
    expect: "ok   ok   ok   ok   ok   404  404  404  ok",
    reason: "a member accepting uses nothing up; a void invitation admits nobody",
    check: (_b, t, w) => {
      const used = w.server.db.prepare("SELECT used_at FROM invitation WHERE token = ?").get(t.invitation) as {
        used_at: number | null;
      };
      expect(used.used_at, "a current member's accept leaves the invitation unused").toBeNull();
    },
  },
  { procedure: "team.members", reason: "names no record: the caller's active team" },
  { procedure: "team.invites", reason: "names no record: the caller's active team" },
  {
    procedure: "team.invite",
    input: () => ({}),
    expect: "ok   403  403  403  403  ok   ref  ref  403",
    reason: "only an owner of the active team invites; Olga owns her own team; who has no team is refused",
  },
  {
    procedure: "team.revokeInvite",
    input: (_t, w) => ({ id: invitationId(w, w.invitations.anna) }),
    expect: "ok   403  403  403  403  404  404  404  403",
    reason: "only an owner of the team revokes its invitations",
  },
  { procedure: "team.create", reason: "names no record: creates a team of the caller's own" },
  {
    procedure: "team.leave",
    input: (_t, w) => ({ accountId: w.team }),
    expect: MEMBERS_ONLY,
    reason: "only a member leaves",
  },

  // whatsapp
  { procedure: "whatsapp.connectionStatus", reason: "names no record: the caller's own WhatsApp account" },
  { procedure: "whatsapp.createLive", reason: "names no record: creates the caller's own WhatsApp account" },
  {
    procedure: "whatsapp.disconnect",
    input: (_t, w) => ({ id: w.connections.whatsapp, deleteInteractions: false }),
    expect: OWNER_ONLY,
    reason: "a connected account is its user's alone",
  },
  { procedure: "whatsapp.listUnmatched", reason: "names no record: the caller's own WhatsApp chats" },
  {
    procedure: "whatsapp.listMessages",
    input: (_t, w) => ({ connectedAccountId: w.connections.whatsapp, limit: 20, offset: 0 }),
    expect: OWNER_ONLY,
    reason: "a connected account's messages are its user's alone",
  },
  {
    procedure: "whatsapp.assignUnmatched",
    input: (t, w) => ({ externalIdentityId: w.connections.whatsappIdentity, personId: t.person.id }),
    expect: OWNER_ONLY,
    reason: "a chat of the owner's WhatsApp is hers to assign",
  },
  {
    procedure: "whatsapp.importChatExport",
    input: (t) => ({
      personId: t.person.id,
      text: "02.01.24, 10:00 - Anna Eigner: Hallo",
      ownName: "Anna Eigner",
      storeMessageText: false,
    }),
    expect: EDIT_PERSON,
    reason: "a chat is imported onto a card seen in full",
  },
];

/** Procedure and actors whose answer is still wrong on the server: asked once the fault is mended. */
const AWAITING_FIX = new Map<string, Actor[]>([]);

const CHANGE_KEYS =
  /^(deleted|removed|added|shared|assigned|linked|updated|imported|frozen|restored|created|matched|count)$/;
const REFUSAL_KEYS = /^(refused|skipped|notAdded|rejected|failed)/i;

/** The counts of what an answer changed and of what it refused, however deep they sit. */
function counts(body: unknown): { changed: number[]; refused: number } {
  const changed: number[] = [];
  let refused = 0;
  const walk = (value: unknown, key: string) => {
    if (typeof value === "number" && CHANGE_KEYS.test(key)) changed.push(value);
    if (REFUSAL_KEYS.test(key)) {
      if (typeof value === "number") refused += value;
      else if (Array.isArray(value)) refused += value.length;
    }
    if (value && typeof value === "object" && !Array.isArray(value)) {
      for (const [k, v] of Object.entries(value)) walk(v, k === "count" ? key || k : k);
    }
  };
  walk(body, "");
  return { changed, refused };
}

function verdict(code: Code, status: number, body: any, seen: boolean | undefined, bulk: boolean): string | undefined {
  const json =
    body && typeof body.message === "string" && typeof body.code === "string"
      ? `${body.code} «${body.message}»`
      : JSON.stringify(body)?.slice(0, 200);
  switch (code) {
    case "404":
    case "403":
      return String(status) === code ? undefined : `${status} ${json}`;
    case "ref": {
      // A refusal with a reason; a malformed input says nothing about access.
      if (status === 403 || status === 404) return undefined;
      if (status === 400 && body?.message !== "Input validation failed") return undefined;
      if (status !== 200) return `${status} ${json}`;
      const { changed, refused } = counts(body);
      if (changed.some((n) => n > 0)) return `changed: ${json}`;
      return refused > 0 ? undefined : `200 without saying what was refused: ${json}`;
    }
    case "ok":
    case "res": {
      if (status !== 200) return `${status} ${json}`;
      const { changed } = counts(body);
      return bulk && changed.length > 0 && changed.every((n) => n === 0) ? `success for nothing: ${json}` : undefined;
    }
    case "in":
    case "out":
      if (status !== 200) return `${status} ${json}`;
      return seen === (code === "in") ? undefined : `${code === "in" ? "not among" : "among"} the answer: ${json}`;
  }
}

let world: AccessWorld;

beforeAll(async () => {
  world = await buildAccessWorld();
}, 60_000);
afterAll(() => world?.server.stop());

/** Calls as an actor inside a savepoint, checks, and rolls the call's changes back. */
async function ask(row: Row, actor: Actor): Promise<string | undefined> {
  const t = world.targets[actor];
  const code = row.expect!.trim().split(/\s+/)[ACTORS.indexOf(actor)] as Code;
  const { db } = world.server;
  db.exec("SAVEPOINT access_row");
  try {
    const res = await rpc(
      world.server,
      row.procedure.replace(".", "/"),
      { json: row.input!(t, world) },
      { token: t.token },
    );
    const body = res.body?.json;
    const seen = res.status === 200 && row.seen ? row.seen(body, t, world) : undefined;
    const wrong = verdict(code, res.status, body, seen, row.expect!.includes("ref"));
    if (wrong) return `${row.procedure} as ${actor}: expected ${code}, got ${wrong}`;
    if (res.status === 200 && row.check) {
      try {
        row.check(body, t, world, actor);
      } catch (error) {
        return `${row.procedure} as ${actor}: ${(error as Error).message.split("\n")[0]}`;
      }
    }
    return undefined;
  } finally {
    db.exec("ROLLBACK TO access_row; RELEASE access_row");
  }
}

describe("access table", () => {
  it("has a row for every procedure of the contract, and a row only for those", () => {
    const procedures = Object.entries(contract).flatMap(([ns, procs]) => Object.keys(procs).map((p) => `${ns}.${p}`));
    const rows = ROWS.map((r) => r.procedure);
    const missing = procedures.filter((p) => !rows.includes(p)).map((p) => `add a row for ${p}`);
    const stale = rows.filter((r) => !procedures.includes(r)).map((r) => `no procedure ${r}`);
    const twice = rows.filter((r, i) => rows.indexOf(r) !== i).map((r) => `two rows for ${r}`);
    const unknown = [...AWAITING_FIX.keys()]
      .filter((p) => !rows.includes(p))
      .map((p) => `awaiting a fix, but no row: ${p}`);
    expect([...missing, ...stale, ...twice, ...unknown]).toEqual([]);
  });

  it.each(ROWS.filter((r) => r.input).map((r) => [r.procedure, r] as const))("%s", async (_name, row) => {
    const wrong: string[] = [];
    for (const actor of ACTORS) {
      if (AWAITING_FIX.get(row.procedure)?.includes(actor)) continue;
      const problem = await ask(row, actor);
      if (problem) wrong.push(problem);
    }
    expect(wrong, row.reason).toEqual([]);
  });
});
