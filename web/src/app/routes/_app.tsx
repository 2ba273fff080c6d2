import { createFileRoute } from "@tanstack/react-router";
import { currentSession } from "../../api";
import { AppShell } from "../../features/shell/AppShell";
import { createSessionGuard } from "../sessionGuard";

const guardSession = createSessionGuard(currentSession);

export const Route = createFileRoute("/_app")({
  beforeLoad: ({ location }) => guardSession(location),
  component: AppShell,
});
