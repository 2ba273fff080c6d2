import { publicWebOrigin } from "../../platform";

export const invitationLink = (token: string) => `${publicWebOrigin()}/einladung/${token}`;

const TOKEN = /^[A-Za-z0-9_-]{10,}$/;
const IN_LINK = /\/einladung\/([A-Za-z0-9_-]{10,})/;

/** The token of a pasted invitation link or of a bare token; none for anything else. */
export function invitationToken(text: string): string | undefined {
  const trimmed = text.trim();
  return IN_LINK.exec(trimmed)?.[1] ?? (TOKEN.test(trimmed) ? trimmed : undefined);
}

/**
 * Writes a text that is still on its way (a link the server makes) from within the user's click:
 * WebKit grants the clipboard only while the gesture lasts, and it is over once the request has
 * answered. A clipboard item takes the promise at once. False when the webview refuses.
 */
export async function copyTextLater(text: Promise<string>): Promise<boolean> {
  try {
    if (typeof ClipboardItem === "function") {
      const blob = text.then((t) => new Blob([t], { type: "text/plain" }));
      await navigator.clipboard.write([new ClipboardItem({ "text/plain": blob })]);
    } else {
      await navigator.clipboard.writeText(await text);
    }
    return true;
  } catch {
    return false;
  }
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
