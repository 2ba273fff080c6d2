import { createFileRoute, stripSearchParams } from "@tanstack/react-router";
import { CompaniesListInput } from "@pylo/contract";
import { CompaniesPage } from "../../features/companies/CompaniesPage";

// Defaults fill in what the address leaves out, and are kept out of the address in turn.
export const Route = createFileRoute("/_app/companies")({
  validateSearch: CompaniesListInput.partial(),
  search: { middlewares: [stripSearchParams(CompaniesListInput.parse({}))] },
  component: CompaniesPage,
});
