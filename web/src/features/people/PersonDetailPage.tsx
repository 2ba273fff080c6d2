import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function PersonDetailPage() {
  return <ScreenPlaceholder route="/personen/$personId" />;
}
