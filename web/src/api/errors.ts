/** The message a failed call carries for the user, else the caller's fallback text. */
export const errorMessage = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message ? error.message : fallback;
