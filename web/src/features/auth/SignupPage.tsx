import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function SignupPage() {
  return <ScreenPlaceholder route="/signup" />;
}
