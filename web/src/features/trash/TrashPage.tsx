import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function TrashPage() {
  return <ScreenPlaceholder route="/papierkorb" />;
}
