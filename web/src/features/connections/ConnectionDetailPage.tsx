import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function ConnectionDetailPage() {
  return <ScreenPlaceholder route="/settings/konten/$connectionId" />;
}
