import { createFileRoute } from "@tanstack/react-router";
import { PersonDetailPage } from "../../features/people/PersonDetailPage";

export const Route = createFileRoute("/_app/personen_/$personId")({
  component: PersonDetailPage,
});
