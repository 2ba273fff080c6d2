import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function ListsPage() {
  return <ScreenPlaceholder route="/listen" />;
}
