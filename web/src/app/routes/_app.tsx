import { createFileRoute } from "@tanstack/react-router";
import { AppShell } from "../../features/shell/AppShell";
import { createSessionGuard } from "../sessionGuard";

// The session lookup arrives with the sign-in client; without it the guard lets the shell open.
const guardSession = createSessionGuard(null);

export const Route = createFileRoute("/_app")({
  beforeLoad: ({ location }) => guardSession(location),
  component: AppShell,
});
