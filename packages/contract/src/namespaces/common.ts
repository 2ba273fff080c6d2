import { z } from "zod";

// Procedures that take "{}" also accept a call without input.
export const NoInput = z.object({}).optional();

export const Empty = z.object({});

export const Count = z.object({ count: z.number().int().min(0) });
