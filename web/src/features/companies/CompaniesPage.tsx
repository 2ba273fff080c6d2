import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function CompaniesPage() {
  return <ScreenPlaceholder route="/companies" />;
}
