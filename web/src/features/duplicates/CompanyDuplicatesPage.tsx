import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function CompanyDuplicatesPage() {
  return <ScreenPlaceholder route="/companies/dubletten" />;
}
