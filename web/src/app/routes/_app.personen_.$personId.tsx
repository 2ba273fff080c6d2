import { createFileRoute } from "@tanstack/react-router";
import { PersonDetailPage } from "../../features/person/PersonDetailPage";

export const Route = createFileRoute("/_app/personen_/$personId")({
  component: PersonDetailPage,
});
