import { createFileRoute } from "@tanstack/react-router";
import { CompanyDetailPage } from "../../features/companies/CompanyDetailPage";

export const Route = createFileRoute("/_app/companies_/$companyId")({
  component: CompanyDetailPage,
});
