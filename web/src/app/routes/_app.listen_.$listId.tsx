import { createFileRoute } from "@tanstack/react-router";
import { ListDetailPage } from "../../features/lists/ListDetailPage";

export const Route = createFileRoute("/_app/listen_/$listId")({
  component: ListDetailPage,
});
