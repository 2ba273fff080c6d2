import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function BetaSettingsPage() {
  return <ScreenPlaceholder route="/settings/beta" />;
}
