import { assignTag, assignTagMany, listTags, unassignTag, unassignTagMany } from "./tags";
import { signedIn } from "../procedure";

export const tagsRouter = {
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
};
