import { createView, listViews, removeView, updateView } from "./views";
import { signedIn } from "../procedure";

export const viewsRouter = {
  list: signedIn.views.list.handler(({ input, context }) => listViews(context.db, context, input.listId)),
  create: signedIn.views.create.handler(({ input, context }) => createView(context.db, context, input)),
  update: signedIn.views.update.handler(({ input, context }) => updateView(context.db, context, input)),
  remove: signedIn.views.remove.handler(({ input, context }) => removeView(context.db, context, input.id)),
};
