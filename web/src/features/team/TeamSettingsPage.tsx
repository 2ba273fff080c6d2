import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function TeamSettingsPage() {
  return <ScreenPlaceholder route="/settings/team" />;
}
