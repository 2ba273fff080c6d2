import { createFileRoute } from "@tanstack/react-router";
import { PeopleDuplicatesPage } from "../../features/duplicates/PeopleDuplicatesPage";

export const Route = createFileRoute("/_app/dubletten")({
  component: PeopleDuplicatesPage,
});
