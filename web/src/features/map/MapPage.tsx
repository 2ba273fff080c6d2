import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function MapPage() {
  return <ScreenPlaceholder route="/map" />;
}
