import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function LegalCompaniesPage() {
  return <ScreenPlaceholder route="/legal-companies" />;
}
