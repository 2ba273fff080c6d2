import {
  archiveCustomField,
  archiveImpact,
  createCustomField,
  listCustomFields,
  setValue,
  setValueMany,
} from "./custom-fields";
import { signedIn } from "../procedure";

export const customFieldsRouter = {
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
};
