import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function CreateListPage() {
  return <ScreenPlaceholder route="/listen/erstellen" />;
}
