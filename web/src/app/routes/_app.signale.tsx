import { createFileRoute } from "@tanstack/react-router";
import { SignalsPage } from "../../features/previews/SignalsPage";

export const Route = createFileRoute("/_app/signale")({
  component: SignalsPage,
});
