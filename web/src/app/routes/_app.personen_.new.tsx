import { createFileRoute } from "@tanstack/react-router";
import { NewPersonPage } from "../../features/add-contact/NewPersonPage";

export const Route = createFileRoute("/_app/personen_/new")({
  component: NewPersonPage,
});
