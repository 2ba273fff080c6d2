import { publicWebOrigin } from "../../platform";

export const invitationLink = (token: string) => `${publicWebOrigin()}/einladung/${token}`;

const TOKEN = /^[A-Za-z0-9_-]{10,}$/;
const IN_LINK = /\/einladung\/([A-Za-z0-9_-]{10,})/;

/** The token of a pasted invitation link or of a bare token; none for anything else. */
export function invitationToken(text: string): string | undefined {
  const trimmed = text.trim();
  return IN_LINK.exec(trimmed)?.[1] ?? (TOKEN.test(trimmed) ? trimmed : undefined);
}

/** Writes to the system clipboard; false when the webview refuses. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
