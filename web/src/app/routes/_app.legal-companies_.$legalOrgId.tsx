import { createFileRoute } from "@tanstack/react-router";
import { LegalCompanyDetailPage } from "../../features/legal-companies/LegalCompanyDetailPage";

export const Route = createFileRoute("/_app/legal-companies_/$legalOrgId")({
  component: LegalCompanyDetailPage,
});
