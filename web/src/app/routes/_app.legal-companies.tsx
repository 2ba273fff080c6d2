import { createFileRoute } from "@tanstack/react-router";
import { z } from "zod";
import { LegalCompaniesPage } from "../../features/legal-companies/LegalCompaniesPage";

export const Route = createFileRoute("/_app/legal-companies")({
  validateSearch: z.object({
    search: z.string().optional(),
    recordStatus: z.enum(["all", "provisional", "verified"]).optional(),
    scope: z.enum(["mein", "team"]).optional(),
    teamAccountId: z.string().optional(),
    offset: z.number().int().min(0).optional(),
  }),
  component: LegalCompaniesPage,
});
