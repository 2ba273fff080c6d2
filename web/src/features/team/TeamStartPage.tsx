import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function TeamStartPage() {
  return <ScreenPlaceholder route="/team-start" />;
}
