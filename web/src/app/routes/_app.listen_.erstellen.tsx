import { createFileRoute } from "@tanstack/react-router";
import { CreateListPage } from "../../features/lists/CreateListPage";

export const Route = createFileRoute("/_app/listen_/erstellen")({
  component: CreateListPage,
});
