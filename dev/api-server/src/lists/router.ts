import {
  addListMembers,
  createList,
  duplicateList,
  listFields,
  listLists,
  listShares,
  pinList,
  removeLists,
  setListTeamVisible,
  sharedInLists,
  staleOverviewLists,
  staleSharedInLists,
  shareList,
  unpinList,
  unshareList,
  updateList,
} from "./lists";
import { freezeList, listStages, materializeList, quickAdd, removeMembers } from "./list-members";
import { boardStats, createStage, moveToStage } from "./boards";
import { exportCsv } from "./list-csv";
import { listsForSubject } from "./subject-lists";
import { signedIn } from "../procedure";
import { readAnswers } from "../reads/rpc-reads";
import { plainWho } from "../access";

export const listsRouter = {
  addMembers: signedIn.lists.addMembers.handler(({ input, context }) =>
    addListMembers(context.db, context, input.listId, input.subjectIds),
  ),
  list: signedIn.lists.list.handler(async ({ input, context }) => {
    for (const id of staleOverviewLists(context.db, context, input)) await context.reads.refreshList(id);
    return listLists(context.db, context, input);
  }),
  get: signedIn.lists.get.handler(({ input, context }) => readAnswers.listsGet(context, input)),
  fields: signedIn.lists.fields.handler(({ input, context }) => listFields(context.db, context, input.subjectType)),
  previewRule: signedIn.lists.previewRule.handler(({ input, context }) => readAnswers.listsPreviewRule(context, input)),
  create: signedIn.lists.create.handler(({ input, context }) => createList(context.db, context, input)),
  pin: signedIn.lists.pin.handler(({ input, context }) => pinList(context.db, context, input.listId)),
  unpin: signedIn.lists.unpin.handler(({ input, context }) => unpinList(context.db, context, input.listId)),
  share: signedIn.lists.share.handler(({ input, context }) =>
    shareList(context.db, context, input.id, input.targetAccountId),
  ),
  unshare: signedIn.lists.unshare.handler(({ input, context }) =>
    unshareList(context.db, context, input.id, input.targetAccountId),
  ),
  sharedIn: signedIn.lists.sharedIn.handler(async ({ context }) => {
    for (const id of staleSharedInLists(context.db, context)) await context.reads.refreshList(id);
    return sharedInLists(context.db, context);
  }),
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
  exportCsv: signedIn.lists.exportCsv.handler(({ input, context }) =>
    exportCsv(context.db, context, input.id, input.locale),
  ),
  importRows: signedIn.lists.importRows.handler(({ input, context }) =>
    context.writes.run("importRows", plainWho(context), input),
  ),
  forSubject: signedIn.lists.forSubject.handler(({ input, context }) =>
    listsForSubject(context.db, context, input.subjectId, input.subjectType),
  ),
};
