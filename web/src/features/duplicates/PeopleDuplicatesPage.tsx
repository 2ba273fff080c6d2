import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function PeopleDuplicatesPage() {
  return <ScreenPlaceholder route="/dubletten" />;
}
