import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function ReportsPage() {
  return <ScreenPlaceholder route="/berichte" />;
}
