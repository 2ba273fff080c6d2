import { createFileRoute } from "@tanstack/react-router";
import { z } from "zod";
import { MapPage } from "../../features/map/MapPage";

export const Route = createFileRoute("/_app/map")({
  validateSearch: z.object({
    scope: z.enum(["mein", "team"]).optional(),
    teamAccountId: z.uuid().optional(),
  }),
  component: MapPage,
});
