import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function NewPersonPage() {
  return <ScreenPlaceholder route="/personen/new" />;
}
