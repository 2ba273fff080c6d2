import { createFileRoute } from "@tanstack/react-router";
import { ConnectionDetailPage } from "../../features/connections/ConnectionDetailPage";

export const Route = createFileRoute("/_app/settings/konten_/$connectionId")({
  component: ConnectionDetailPage,
});
