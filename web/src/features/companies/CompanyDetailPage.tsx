import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function CompanyDetailPage() {
  return <ScreenPlaceholder route="/companies/$companyId" />;
}
