import { createFileRoute } from "@tanstack/react-router";
import { z } from "zod";
import { SignupPage } from "../../features/auth/SignupPage";

export const Route = createFileRoute("/signup")({
  validateSearch: z.object({ redirect: z.string().optional() }),
  component: SignupPage,
});
