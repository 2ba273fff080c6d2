import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function TodayPage() {
  return <ScreenPlaceholder route="/heute" />;
}
