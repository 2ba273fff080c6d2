import { createFileRoute } from "@tanstack/react-router";
import { BetaSettingsPage } from "../../features/settings/BetaSettingsPage";

export const Route = createFileRoute("/_app/settings/beta")({
  component: BetaSettingsPage,
});
