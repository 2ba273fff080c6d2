import { createFileRoute, redirect } from "@tanstack/react-router";
import { currentSession } from "../../api";
import { InvitationPage } from "../../features/auth/InvitationPage";

export const Route = createFileRoute("/einladung/$token")({
  // Asked on every entry: the invitation needs a signed-in user, and the page keeps no verdict.
  beforeLoad: async ({ params }) => {
    if (!(await currentSession())) {
      throw redirect({ to: "/login", search: { redirect: `/einladung/${params.token}` } });
    }
  },
  component: InvitationPage,
});
