import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function SignalsPage() {
  return <ScreenPlaceholder route="/signale" />;
}
