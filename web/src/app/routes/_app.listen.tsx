import { createFileRoute } from "@tanstack/react-router";
import { ListsPage } from "../../features/lists/ListsPage";

export const Route = createFileRoute("/_app/listen")({
  component: ListsPage,
});
