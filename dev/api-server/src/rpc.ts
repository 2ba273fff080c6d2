import { implement, ORPCError } from "@orpc/server";
import { contract } from "@pylo/contract";
import { activeTeamId } from "./accounts";
import { readAnswers, resolveScope, withMemberships } from "./rpc-reads";
import { requestSession, type Auth } from "./auth";
import type { Db } from "./db";
import type { Reads } from "./read-pool";
import { decideCandidate, listCandidates, mergeDirect } from "./procedures/merges";
import { listDeleted, restorePeople } from "./procedures/trash";
import {
  companyDuplicates,
  companyPeople,
  countCompanies,
  enrichCompany,
  extractCompanies,
  getCompany,
  linkCompanies,
  listCompanies,
  mergeCompanies,
  removeCompanies,
  shareCompanies,
} from "./procedures/companies";
import {
  countLegalOrganisations,
  enrichLegalOrganisation,
  getLegalOrganisation,
  listLegalOrganisations,
  mergeLegalOrganisations,
  suggestLegalOrganisations,
} from "./procedures/legal-organisations";
import {
  addListMembers,
  createList,
  duplicateList,
  listFields,
  listLists,
  listShares,
  pinList,
  previewListRule,
  removeLists,
  setListTeamVisible,
  sharedInLists,
  shareList,
  unpinList,
  unshareList,
  updateList,
} from "./procedures/lists";
import { freezeList, getList, listStages, materializeList, quickAdd, removeMembers } from "./procedures/list-members";
import { createView, listViews, removeView, updateView } from "./procedures/views";
import {
  archiveCustomField,
  archiveImpact,
  createCustomField,
  listCustomFields,
  setValue,
  setValueMany,
} from "./procedures/custom-fields";
import { boardStats, createStage, moveToStage } from "./procedures/boards";
import { exportCsv, importRows } from "./procedures/list-csv";
import { linkPeople, makeCompany, removePeople, sharePeople } from "./procedures/people";
import { autocompletePlaces, mapMarkers } from "./procedures/places";
import { getPerson } from "./procedures/person-profile";
import * as personContact from "./procedures/person-contact";
import { claim, claimSuggestions, identity } from "./procedures/me";
import { listsForSubject } from "./procedures/subject-lists";
import { assignTag, assignTagMany, listTags, unassignTag, unassignTagMany } from "./procedures/tags";
import {
  disconnectConnection,
  listConnections,
  refreshConnection,
  setConnectionSharing,
  startConnection,
  syncConnection,
} from "./connections";
import type { GoogleStandin } from "./google-standin";
import { createLiveWhatsApp, disconnectWhatsApp, whatsappConnectionStatus } from "./whatsapp";
import * as linkedinSync from "./linkedin-sync";
import { connectionObservations, gmailContactCreation, setGmailContactCreation } from "./connection-details";
import { assignUnmatched, listMessages, listUnmatched } from "./whatsapp-store";
import { addStation, createCompany, removeStation, updateStation } from "./procedures/stations";
import { createTeam, inviteToTeam, leaveTeam, revokeInvite, teamInvites, teamMembers } from "./procedures/team";
import * as personActivity from "./procedures/person-activity";
import { importChatExport } from "./chat-export";

export interface RequestContext {
  db: Db;
  auth: Auth;
  /** The heavy reads, served off the main thread. */
  reads: Reads;
  headers: Headers;
  /** The local Google consent stand-in; none when real Google credentials are configured. */
  googleStandin?: GoogleStandin;
}

const base = implement(contract).$context<RequestContext>();

const signedIn = base
  .use(async ({ context, next }) => {
    const session = await requestSession(context.auth, context.db, context.headers);
    if (!session) throw new ORPCError("UNAUTHORIZED", { message: "Bitte melde dich an." });
    return next({ context: { userId: session.user.id } });
  })
  .use(withMemberships);

function placeholders(prefix: string, values: string[], params: Record<string, unknown>): string {
  return values
    .map((v, i) => {
      params[`${prefix}${i}`] = v;
      return `@${prefix}${i}`;
    })
    .join(", ");
}

// ---------------------------------------------------------------- invitations

interface InvitationRow {
  id: string;
  account_id: string;
  account_name: string;
  role: "owner" | "member";
  expires_at: number;
  used_at: number | null;
  revoked_at: number | null;
}

function findInvitation(db: Db, token: string): InvitationRow {
  const row = db
    .prepare(
      `SELECT i.id, i.account_id, a.name AS account_name, i.role, i.expires_at, i.used_at, i.revoked_at
       FROM invitation i JOIN account a ON a.id = i.account_id WHERE i.token = ?`,
    )
    .get(token) as InvitationRow | undefined;
  // A revoked invitation is as good as one that never existed.
  if (!row || row.revoked_at !== null) {
    throw new ORPCError("NOT_FOUND", { message: "Diese Einladung gibt es nicht." });
  }
  return row;
}

const invitationStatus = (row: InvitationRow) =>
  row.used_at !== null ? "used" : row.expires_at <= Date.now() ? "expired" : "valid";

// ---------------------------------------------------------------- router

export const router = base.router({
  companies: {
    total: signedIn.companies.total.handler(({ input, context }) => {
      const scope = resolveScope(context.db, context, input);
      return { count: scope ? countCompanies(context.db, scope, input.search) : 0 };
    }),
    list: signedIn.companies.list.handler(({ input, context }) => {
      const scope = resolveScope(context.db, context, input);
      return scope ? listCompanies(context.db, context, scope, input) : [];
    }),
    people: signedIn.companies.people.handler(({ input, context }) =>
      companyPeople(context.db, context, input.companyLocalId),
    ),
    get: signedIn.companies.get.handler(({ input, context }) => getCompany(context.db, context, input.id)),
    enrich: signedIn.companies.enrich.handler(({ input, context }) => enrichCompany(context.db, context, input)),
    extract: signedIn.companies.extract.handler(({ context }) => extractCompanies(context.db, context)),
    link: signedIn.companies.link.handler(({ input, context }) =>
      linkCompanies(context.db, context, input.companyLocalIds, input.teamAccountId),
    ),
    mergeDirect: signedIn.companies.mergeDirect.handler(({ input, context }) =>
      mergeCompanies(context.db, context, input.keepCompanyLocalId, input.dropCompanyLocalId),
    ),
    remove: signedIn.companies.remove.handler(({ input, context }) =>
      removeCompanies(context.db, context, input.companyLocalIds),
    ),
    share: signedIn.companies.share.handler(({ input, context }) =>
      shareCompanies(context.db, context, input.companyLocalIds, input.targetAccountId),
    ),
    duplicates: signedIn.companies.duplicates.handler(({ context }) => companyDuplicates(context.db, context)),
    create: signedIn.companies.create.handler(({ input, context }) => createCompany(context.db, context, input)),
  },
  connections: {
    list: signedIn.connections.list.handler(({ context }) => listConnections(context.db, context)),
    start: signedIn.connections.start.handler(({ input, context }) =>
      startConnection(context.db, context.auth, context.googleStandin, context, context.headers, input),
    ),
    disconnect: signedIn.connections.disconnect.handler(({ input, context }) =>
      disconnectConnection(context.db, context, input.id),
    ),
    setSharing: signedIn.connections.setSharing.handler(({ input, context }) =>
      setConnectionSharing(context.db, context, input.id, input.autoShareContacts),
    ),
    sync: signedIn.connections.sync.handler(({ input, context }) => syncConnection(context.db, context, input.id)),
    refresh: signedIn.connections.refresh.handler(({ input, context }) =>
      refreshConnection(context.db, context, input.id),
    ),
    observations: signedIn.connections.observations.handler(({ input, context }) =>
      connectionObservations(context.db, context, input.connectedAccountId, input.limit),
    ),
    gmailContactCreation: signedIn.connections.gmailContactCreation.handler(({ context }) =>
      gmailContactCreation(context.db, context),
    ),
    setGmailContactCreation: signedIn.connections.setGmailContactCreation.handler(({ input, context }) =>
      setGmailContactCreation(context.db, context, input.createFromInbound),
    ),
    syncStatus: signedIn.connections.syncStatus.handler(({ context }) => {
      const rows = context.db
        .prepare(
          `SELECT s.connected_account_id, s.resource, c.email, s.processed, s.total, s.blocked_reason, s.blocked_until
           FROM sync_progress s JOIN connected_account c ON c.id = s.connected_account_id
           WHERE c.user_id = ? AND c.status <> 'revoked' AND s.finished_at IS NULL
           ORDER BY c.connected_at, s.resource`,
        )
        .all(context.userId) as {
        connected_account_id: string;
        resource: string;
        email: string | null;
        processed: number;
        total: number | null;
        blocked_reason: string | null;
        blocked_until: number | null;
      }[];
      return rows.map((r) => ({
        connectedAccountId: r.connected_account_id,
        resource: r.resource,
        ...(r.email ? { email: r.email } : {}),
        processed: r.processed,
        ...(r.total !== null ? { total: r.total } : {}),
        ...(r.blocked_reason
          ? {
              blocked: {
                reason: r.blocked_reason,
                ...(r.blocked_until !== null ? { until: new Date(r.blocked_until).toISOString() } : {}),
              },
            }
          : {}),
      }));
    }),
  },
  heute: {
    overview: signedIn.heute.overview.handler(({ input, context }) => readAnswers.heuteOverview(context, input)),
  },
  legalOrganisations: {
    total: signedIn.legalOrganisations.total.handler(({ input, context }) => {
      const scope = resolveScope(context.db, context, input);
      return { count: scope ? countLegalOrganisations(context.db, context, scope, input) : 0 };
    }),
    list: signedIn.legalOrganisations.list.handler(({ input, context }) => {
      const scope = resolveScope(context.db, context, input);
      return scope ? listLegalOrganisations(context.db, context, scope, input) : [];
    }),
    get: signedIn.legalOrganisations.get.handler(({ input, context }) =>
      getLegalOrganisation(context.db, context, input.id),
    ),
    suggest: signedIn.legalOrganisations.suggest.handler(({ input, context }) =>
      suggestLegalOrganisations(context.db, context, input),
    ),
    enrich: signedIn.legalOrganisations.enrich.handler(({ input, context }) =>
      enrichLegalOrganisation(context.db, context, input),
    ),
    mergeDirect: signedIn.legalOrganisations.mergeDirect.handler(({ input, context }) =>
      mergeLegalOrganisations(context.db, context, input.keepLegalOrganisationId, input.dropLegalOrganisationId),
    ),
  },
  linkedin: {
    connectionStatus: signedIn.linkedin.connectionStatus.handler(({ context }) =>
      linkedinSync.connectionStatus(context.db, context.userId),
    ),
    progress: signedIn.linkedin.progress.handler(({ context }) => linkedinSync.progress(context.db, context.userId)),
    createLive: signedIn.linkedin.createLive.handler(({ input, context }) =>
      linkedinSync.createLive(context.db, context.userId, input),
    ),
    updateSettings: signedIn.linkedin.updateSettings.handler(({ input, context }) =>
      linkedinSync.updateSettings(context.db, context.userId, input.id, input.settings),
    ),
    resync: signedIn.linkedin.resync.handler(({ context }) => linkedinSync.resync(context.db, context.userId)),
    disconnect: signedIn.linkedin.disconnect.handler(({ input, context }) =>
      linkedinSync.disconnect(context.db, context.userId, input.id, input.deleteStaging),
    ),
    setPersonLink: signedIn.linkedin.setPersonLink.handler(({ input, context }) =>
      personActivity.setPersonLink(context.db, context, input.personId, input.url),
    ),
    enrichPerson: signedIn.linkedin.enrichPerson.handler(({ input, context }) =>
      personActivity.enrichPerson(context.db, context, input.personId),
    ),
  },
  lists: {
    addMembers: signedIn.lists.addMembers.handler(({ input, context }) =>
      addListMembers(context.db, context, input.listId, input.subjectIds),
    ),
    list: signedIn.lists.list.handler(({ input, context }) => listLists(context.db, context, input)),
    get: signedIn.lists.get.handler(({ input, context }) => getList(context.db, context, input)),
    fields: signedIn.lists.fields.handler(({ input, context }) => listFields(context.db, context, input.subjectType)),
    previewRule: signedIn.lists.previewRule.handler(({ input, context }) =>
      previewListRule(context.db, context, input.subjectType, input.rule),
    ),
    create: signedIn.lists.create.handler(({ input, context }) => createList(context.db, context, input)),
    pin: signedIn.lists.pin.handler(({ input, context }) => pinList(context.db, context, input.listId)),
    unpin: signedIn.lists.unpin.handler(({ input, context }) => unpinList(context.db, context, input.listId)),
    share: signedIn.lists.share.handler(({ input, context }) =>
      shareList(context.db, context, input.id, input.targetAccountId),
    ),
    unshare: signedIn.lists.unshare.handler(({ input, context }) =>
      unshareList(context.db, context, input.id, input.targetAccountId),
    ),
    sharedIn: signedIn.lists.sharedIn.handler(({ context }) => sharedInLists(context.db, context)),
    shares: signedIn.lists.shares.handler(({ input, context }) => listShares(context.db, context, input.id)),
    remove: signedIn.lists.remove.handler(({ input, context }) => removeLists(context.db, context, input.ids)),
    update: signedIn.lists.update.handler(({ input, context }) => updateList(context.db, context, input)),
    setTeamVisible: signedIn.lists.setTeamVisible.handler(({ input, context }) =>
      setListTeamVisible(context.db, context, input.id, input.teamVisible),
    ),
    duplicate: signedIn.lists.duplicate.handler(({ input, context }) => duplicateList(context.db, context, input.id)),
    materialize: signedIn.lists.materialize.handler(({ input, context }) =>
      materializeList(context.db, context, input.listId),
    ),
    freeze: signedIn.lists.freeze.handler(({ input, context }) => freezeList(context.db, context, input.id)),
    removeMembers: signedIn.lists.removeMembers.handler(({ input, context }) =>
      removeMembers(context.db, context, input.listId, input.subjectIds),
    ),
    quickAdd: signedIn.lists.quickAdd.handler(({ input, context }) => quickAdd(context.db, context, input)),
    stages: signedIn.lists.stages.handler(({ input, context }) => listStages(context.db, context, input.listId)),
    boardStats: signedIn.lists.boardStats.handler(({ input, context }) => boardStats(context.db, context, input)),
    createStage: signedIn.lists.createStage.handler(({ input, context }) =>
      createStage(context.db, context, input.listId, input.name),
    ),
    moveToStage: signedIn.lists.moveToStage.handler(({ input, context }) => moveToStage(context.db, context, input)),
    exportCsv: signedIn.lists.exportCsv.handler(({ input, context }) => exportCsv(context.db, context, input.id)),
    importRows: signedIn.lists.importRows.handler(({ input, context }) => importRows(context.db, context, input)),
    forSubject: signedIn.lists.forSubject.handler(({ input, context }) =>
      listsForSubject(context.db, context, input.subjectId, input.subjectType),
    ),
  },
  customFields: {
    list: signedIn.customFields.list.handler(({ input, context }) =>
      listCustomFields(context.db, context, input.subjectType, input.listId),
    ),
    setValueMany: signedIn.customFields.setValueMany.handler(({ input, context }) =>
      setValueMany(context.db, context, input),
    ),
    create: signedIn.customFields.create.handler(({ input, context }) => createCustomField(context.db, context, input)),
    setValue: signedIn.customFields.setValue.handler(({ input, context }) => setValue(context.db, context, input)),
    archive: signedIn.customFields.archive.handler(({ input, context }) =>
      archiveCustomField(context.db, context, input.id),
    ),
    archiveImpact: signedIn.customFields.archiveImpact.handler(({ input, context }) =>
      archiveImpact(context.db, context, input.id),
    ),
  },
  views: {
    list: signedIn.views.list.handler(({ input, context }) => listViews(context.db, context, input.listId)),
    create: signedIn.views.create.handler(({ input, context }) => createView(context.db, context, input)),
    update: signedIn.views.update.handler(({ input, context }) => updateView(context.db, context, input)),
    remove: signedIn.views.remove.handler(({ input, context }) => removeView(context.db, context, input.id)),
  },
  me: {
    identity: signedIn.me.identity.handler(({ context }) => identity(context.db, context)),
    claimSuggestions: signedIn.me.claimSuggestions.handler(({ context }) => claimSuggestions(context.db, context)),
    claim: signedIn.me.claim.handler(({ input, context }) => claim(context.db, context, input.personId)),
    teamRelations: signedIn.me.teamRelations.handler(({ input, context }) =>
      personActivity.teamRelations(context.db, context, input.personId),
    ),
  },
  merges: {
    mergeDirect: signedIn.merges.mergeDirect.handler(({ input, context }) =>
      mergeDirect(context.db, context, input.keepPersonId, input.dropPersonId),
    ),
    list: signedIn.merges.list.handler(({ context }) => listCandidates(context.db, context)),
    decide: signedIn.merges.decide.handler(({ input, context }) => decideCandidate(context.db, context, input)),
    total: signedIn.merges.total.handler(({ context }) => {
      const accounts: Record<string, unknown> = {};
      const ids = placeholders(
        "acc",
        context.memberships.map((m) => m.accountId),
        accounts,
      );
      const row = context.db
        .prepare(
          `SELECT count(*) AS n FROM merge_candidate mc
           JOIN person a ON a.id = mc.person_a_id JOIN person b ON b.id = mc.person_b_id
           WHERE mc.status = 'open' AND mc.account_id IN (${ids})
             AND a.deleted_at IS NULL AND b.deleted_at IS NULL`,
        )
        .get(accounts) as { n: number };
      return { count: row.n };
    }),
  },
  people: {
    total: signedIn.people.total.handler(({ input, context }) => readAnswers.peopleTotal(context, input)),
    list: signedIn.people.list.handler(({ input, context }) => readAnswers.peopleList(context, input)),
    link: signedIn.people.link.handler(({ input, context }) =>
      linkPeople(context.db, context, input.personIds, input.teamAccountId),
    ),
    share: signedIn.people.share.handler(({ input, context }) =>
      sharePeople(context.db, context, input.personIds, input.targetAccountId),
    ),
    remove: signedIn.people.remove.handler(({ input, context }) => removePeople(context.db, context, input.personIds)),
    makeCompany: signedIn.people.makeCompany.handler(({ input, context }) =>
      makeCompany(context.db, context, input.personId),
    ),
    deleted: signedIn.people.deleted.handler(({ context }) => listDeleted(context.db, context)),
    restore: signedIn.people.restore.handler(({ input, context }) =>
      restorePeople(context.db, context, input.suppressionIds),
    ),
    get: signedIn.people.get.handler(({ input, context }) => getPerson(context.db, context, input.id)),
    updateProfile: signedIn.people.updateProfile.handler(({ input, context }) =>
      personContact.updateProfile(context.db, context, input),
    ),
    addEmail: signedIn.people.addEmail.handler(({ input, context }) =>
      personContact.addEmail(context.db, context, input.personId, input.email),
    ),
    claimCompanyEmail: signedIn.people.claimCompanyEmail.handler(({ input, context }) =>
      personContact.claimCompanyEmail(context.db, context, input.personId, input.email),
    ),
    removeEmail: signedIn.people.removeEmail.handler(({ input, context }) =>
      personContact.removeEmail(context.db, context, input.id),
    ),
    setPrimaryEmail: signedIn.people.setPrimaryEmail.handler(({ input, context }) =>
      personContact.setPrimaryEmail(context.db, context, input.id),
    ),
    suggestEmails: signedIn.people.suggestEmails.handler(({ input, context }) =>
      personContact.suggestEmails(context.db, context, input),
    ),
    addPhone: signedIn.people.addPhone.handler(({ input, context }) =>
      personContact.addPhone(context.db, context, input.personId, input.phone),
    ),
    removePhone: signedIn.people.removePhone.handler(({ input, context }) =>
      personContact.removePhone(context.db, context, input.id),
    ),
    setFact: signedIn.people.setFact.handler(({ input, context }) =>
      personContact.setFact(context.db, context, input.personId, input.factType, input.value),
    ),
    conversation: signedIn.people.conversation.handler(({ input, context }) =>
      personActivity.conversation(context.db, context, input),
    ),
    create: signedIn.people.create.handler(({ input, context }) =>
      personActivity.createPerson(context.db, context, input),
    ),
    addStation: signedIn.people.addStation.handler(({ input, context }) => addStation(context.db, context, input)),
    updateStation: signedIn.people.updateStation.handler(({ input, context }) =>
      updateStation(context.db, context, input),
    ),
    removeStation: signedIn.people.removeStation.handler(({ input, context }) =>
      removeStation(context.db, context, input.factId),
    ),
  },
  places: {
    autocomplete: signedIn.places.autocomplete.handler(({ input, context }) =>
      autocompletePlaces(context.db, input.q, input.limit),
    ),
    mapMarkers: signedIn.places.mapMarkers.handler(({ input, context }) => {
      const scope = resolveScope(context.db, context, input);
      return scope ? mapMarkers(context.db, scope) : { people: [], companies: [] };
    }),
  },
  tags: {
    assignMany: signedIn.tags.assignMany.handler(({ input, context }) =>
      assignTagMany(context.db, context, input.personIds, input.name),
    ),
    unassignMany: signedIn.tags.unassignMany.handler(({ input, context }) =>
      unassignTagMany(context.db, context, input.personIds, input.name),
    ),
    list: signedIn.tags.list.handler(({ context }) => listTags(context.db, context)),
    assign: signedIn.tags.assign.handler(({ input, context }) =>
      assignTag(context.db, context, input.personId, input.name),
    ),
    unassign: signedIn.tags.unassign.handler(({ input, context }) =>
      unassignTag(context.db, context, input.personId, input.tagId),
    ),
  },
  search: {
    suggest: signedIn.search.suggest.handler(({ context }) => readAnswers.searchSuggest(context)),
  },
  sync: {
    lease: signedIn.sync.lease.handler(({ input, context }) => linkedinSync.lease(context.db, context.userId, input)),
    complete: signedIn.sync.complete.handler(({ input, context }) =>
      linkedinSync.complete(context.db, context.userId, input),
    ),
    pause: signedIn.sync.pause.handler(({ input, context }) => linkedinSync.pause(context.db, context.userId, input)),
  },
  team: {
    myAccounts: signedIn.team.myAccounts.handler(({ context }) => {
      const active = activeTeamId(context.memberships, context.workspaceId);
      return context.memberships.map((m) => ({
        accountId: m.accountId,
        name: m.name,
        kind: m.kind,
        active: m.accountId === active,
      }));
    }),
    preview: signedIn.team.preview.handler(({ input, context }) => {
      const row = findInvitation(context.db, input.token);
      return {
        status: invitationStatus(row),
        accountName: row.account_name,
        role: row.role,
        expiresAt: new Date(row.expires_at),
      };
    }),
    accept: signedIn.team.accept.handler(({ input, context }) => {
      const { db, userId } = context;
      return db.transaction(() => {
        const row = findInvitation(db, input.token);
        const status = invitationStatus(row);
        if (status === "used") throw new ORPCError("CONFLICT", { message: "Diese Einladung wurde schon verwendet." });
        if (status === "expired")
          throw new ORPCError("GONE", { status: 410, message: "Diese Einladung ist abgelaufen." });
        const now = Date.now();
        // Claim the invitation first; the guard on used_at keeps a second accept from slipping through.
        const claimed = db
          .prepare("UPDATE invitation SET used_at = ?, used_by = ? WHERE id = ? AND used_at IS NULL")
          .run(now, userId, row.id);
        if (claimed.changes !== 1) {
          throw new ORPCError("CONFLICT", { message: "Diese Einladung wurde schon verwendet." });
        }
        const member = db
          .prepare("SELECT role FROM account_member WHERE account_id = ? AND user_id = ?")
          .get(row.account_id, userId) as { role: string } | undefined;
        if (!member) {
          db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)").run(
            row.account_id,
            userId,
            row.role,
            now,
          );
        } else if (row.role === "owner" && member.role !== "owner") {
          db.prepare("UPDATE account_member SET role = 'owner' WHERE account_id = ? AND user_id = ?").run(
            row.account_id,
            userId,
          );
        }
        return { accountName: row.account_name };
      })();
    }),
    members: signedIn.team.members.handler(({ context }) => teamMembers(context.db, context)),
    invites: signedIn.team.invites.handler(({ context }) => teamInvites(context.db, context)),
    invite: signedIn.team.invite.handler(({ input, context }) => inviteToTeam(context.db, context, input.email)),
    revokeInvite: signedIn.team.revokeInvite.handler(({ input, context }) =>
      revokeInvite(context.db, context, input.id),
    ),
    create: signedIn.team.create.handler(({ input, context }) => createTeam(context.db, context, input.name)),
    leave: signedIn.team.leave.handler(({ input, context }) => leaveTeam(context.db, context, input.accountId)),
  },
  whatsapp: {
    connectionStatus: signedIn.whatsapp.connectionStatus.handler(({ context }) =>
      whatsappConnectionStatus(context.db, context),
    ),
    createLive: signedIn.whatsapp.createLive.handler(({ input, context }) =>
      createLiveWhatsApp(context.db, context, input),
    ),
    disconnect: signedIn.whatsapp.disconnect.handler(({ input, context }) =>
      disconnectWhatsApp(context.db, context, input),
    ),
    listUnmatched: signedIn.whatsapp.listUnmatched.handler(({ input, context }) =>
      listUnmatched(context.db, context, input?.limit ?? 50, input?.offset ?? 0),
    ),
    listMessages: signedIn.whatsapp.listMessages.handler(({ input, context }) =>
      listMessages(context.db, context, input.connectedAccountId, input.limit, input.offset),
    ),
    assignUnmatched: signedIn.whatsapp.assignUnmatched.handler(({ input, context }) =>
      assignUnmatched(context.db, context, input.externalIdentityId, input.personId),
    ),
    importChatExport: signedIn.whatsapp.importChatExport.handler(({ input, context }) =>
      importChatExport(context.db, context, input),
    ),
  },
});

export type Router = typeof router;
