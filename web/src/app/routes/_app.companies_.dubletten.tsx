import { createFileRoute } from "@tanstack/react-router";
import { CompanyDuplicatesPage } from "../../features/duplicates/CompanyDuplicatesPage";

export const Route = createFileRoute("/_app/companies_/dubletten")({
  component: CompanyDuplicatesPage,
});
