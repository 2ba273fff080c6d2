import { createFileRoute } from "@tanstack/react-router";
import { z } from "zod";
import { ConnectedAccountsPage } from "../../features/connections/ConnectedAccountsPage";

export const Route = createFileRoute("/_app/settings/konten")({
  validateSearch: z.object({ connect: z.string().optional() }),
  component: ConnectedAccountsPage,
});
