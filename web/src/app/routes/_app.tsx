import { createFileRoute } from "@tanstack/react-router";
import { currentSession, getSessionToken } from "../../api";
import { AppShell } from "../../features/shell/AppShell";
import { createSessionGuard } from "../sessionGuard";

const guardSession = createSessionGuard(currentSession, getSessionToken);

export const Route = createFileRoute("/_app")({
  beforeLoad: ({ location }) => guardSession(location),
  component: AppShell,
});
