import { createFileRoute, redirect } from "@tanstack/react-router";
import { z } from "zod";

// Old links to the connected-accounts page keep working, with their `connect` result.
export const Route = createFileRoute("/_app/konten")({
  validateSearch: z.object({ connect: z.string().optional() }),
  beforeLoad: ({ search }) => {
    throw redirect({ to: "/settings/konten", search });
  },
});
