import { createFileRoute } from "@tanstack/react-router";
import { TeamStartPage } from "../../features/team/TeamStartPage";

export const Route = createFileRoute("/_app/team-start")({
  component: TeamStartPage,
});
