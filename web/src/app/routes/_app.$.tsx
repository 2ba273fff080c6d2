import { createFileRoute } from "@tanstack/react-router";
import { NotFoundView } from "../NotFoundView";

// Any address without a screen of its own (a mistyped link): shown inside the shell, with its navigation.
export const Route = createFileRoute("/_app/$")({
  component: NotFoundView,
});
