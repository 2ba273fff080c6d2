import { createFileRoute } from "@tanstack/react-router";
import { apiQueryUtils } from "../../api";
import { ListDetailPage } from "../../features/lists/ListDetailPage";

export const Route = createFileRoute("/_app/listen_/$listId")({
  // The views decide the page's frame: asked for as the navigation starts (or the link is
  // pointed at), they are there when the page mounts, and the frame stands before the members come.
  loader: ({ context, params }) => {
    void context.queryClient.prefetchQuery(apiQueryUtils.views.list.queryOptions({ input: { listId: params.listId } }));
  },
  component: ListDetailPage,
});
