import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function NetworkPage() {
  return <ScreenPlaceholder route="/netzwerk" />;
}
