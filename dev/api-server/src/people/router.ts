import { readAnswers } from "../reads/rpc-reads";
import { listDeleted } from "./trash";
import { linkPeople, makeCompany, sharePeople } from "./people";
import { getPerson } from "./person-profile";
import * as personContact from "./person-contact";
import { addStation, removeStation, updateStation } from "./stations";
import * as personActivity from "./person-activity";
import { signedIn } from "../procedure";
import { plainWho } from "../access";
import { createPerson } from "../identity";

export const peopleRouter = {
  total: signedIn.people.total.handler(({ input, context }) => readAnswers.peopleTotal(context, input)),
  list: signedIn.people.list.handler(({ input, context }) => readAnswers.peopleList(context, input)),
  link: signedIn.people.link.handler(({ input, context }) =>
    linkPeople(context.db, context, input.personIds, input.teamAccountId),
  ),
  share: signedIn.people.share.handler(({ input, context }) =>
    sharePeople(context.db, context, input.personIds, input.targetAccountId),
  ),
  remove: signedIn.people.remove.handler(({ input, context }) =>
    context.writes.run("removePeople", plainWho(context), input.personIds),
  ),
  makeCompany: signedIn.people.makeCompany.handler(({ input, context }) =>
    makeCompany(context.db, context, input.personId),
  ),
  deleted: signedIn.people.deleted.handler(({ context }) => listDeleted(context.db, context)),
  restore: signedIn.people.restore.handler(({ input, context }) =>
    context.writes.run("restorePeople", plainWho(context), input.suppressionIds),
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
  create: signedIn.people.create.handler(({ input, context }) => createPerson(context.db, context, input)),
  addStation: signedIn.people.addStation.handler(({ input, context }) => addStation(context.db, context, input)),
  updateStation: signedIn.people.updateStation.handler(({ input, context }) =>
    updateStation(context.db, context, input),
  ),
  removeStation: signedIn.people.removeStation.handler(({ input, context }) =>
    removeStation(context.db, context, input.factId),
  ),
};
