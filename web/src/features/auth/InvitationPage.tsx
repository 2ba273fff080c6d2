import { ScreenPlaceholder } from "../../app/ScreenPlaceholder";

export function InvitationPage() {
  return <ScreenPlaceholder route="/einladung/$token" />;
}
