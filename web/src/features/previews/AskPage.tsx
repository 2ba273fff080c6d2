import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function AskPage() {
  return <ScreenPlaceholder route="/ask" />;
}
