import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function ConnectedAccountsPage() {
  return <ScreenPlaceholder route="/settings/konten" />;
}
