import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function LoginPage() {
  return <ScreenPlaceholder route="/login" />;
}
