import { createFileRoute } from "@tanstack/react-router";
import { AskPage } from "../../features/previews/AskPage";

export const Route = createFileRoute("/_app/ask")({
  component: AskPage,
});
