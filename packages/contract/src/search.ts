import { z } from "zod";

// What the search and filter controls offer as suggestions: names across the user's accounts.

const Named = z.object({ name: z.string() });
const Counted = z.object({ name: z.string(), count: z.number().int().min(0) });

export const SearchSuggestions = z.object({
  tags: z.array(z.object({ name: z.string(), color: z.string().nullable() })),
  companies: z.array(Named),
  lists: z.array(Named),
  roles: z.array(Counted),
  locations: z.array(Counted),
});
export type SearchSuggestions = z.infer<typeof SearchSuggestions>;
