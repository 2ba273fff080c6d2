import { createFileRoute, stripSearchParams } from "@tanstack/react-router";
import { PeopleListInput } from "@pylo/contract";
import { NetworkPage } from "../../features/network/NetworkPage";

// Defaults fill in what the address leaves out, and are kept out of the address in turn.
export const Route = createFileRoute("/_app/netzwerk")({
  validateSearch: PeopleListInput.partial(),
  search: { middlewares: [stripSearchParams(PeopleListInput.parse({}))] },
  component: NetworkPage,
});
