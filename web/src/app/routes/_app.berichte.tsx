import { createFileRoute } from "@tanstack/react-router";
import { ReportsPage } from "../../features/previews/ReportsPage";

export const Route = createFileRoute("/_app/berichte")({
  component: ReportsPage,
});
