import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function ListDetailPage() {
  return <ScreenPlaceholder route="/listen/$listId" />;
}
