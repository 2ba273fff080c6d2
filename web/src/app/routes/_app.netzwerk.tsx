import { createFileRoute } from "@tanstack/react-router";
import { PeopleListInput } from "../../contract";
import { NetworkPage } from "../../features/network/NetworkPage";

export const Route = createFileRoute("/_app/netzwerk")({
  validateSearch: PeopleListInput.partial(),
  component: NetworkPage,
});
