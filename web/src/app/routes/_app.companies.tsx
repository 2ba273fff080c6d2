import { createFileRoute } from "@tanstack/react-router";
import { CompaniesListInput } from "../../contract";
import { CompaniesPage } from "../../features/companies/CompaniesPage";

export const Route = createFileRoute("/_app/companies")({
  validateSearch: CompaniesListInput.partial(),
  component: CompaniesPage,
});
