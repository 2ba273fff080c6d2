import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function LegalCompanyDetailPage() {
  return <ScreenPlaceholder route="/legal-companies/$legalOrgId" />;
}
