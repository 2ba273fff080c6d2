import {
  DesktopExchangeResult,
  LinkedInPhotoUploadResult,
  type DesktopExchangeInput,
  type LinkedInPhotoUpload,
  type LinkedInStatusReport,
} from "@pylo/contract";

// The API server's few plain HTTP endpoints beside RPC: the LinkedIn agent's reports, authorised by
// its agent token, and the desktop sign-in's code exchange. Callers pass the fetch to send with (the
// page's own or the shell's) and the API base, so the pieces run in tests against a real server.

export class EndpointError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

interface Transport {
  apiBase: string;
  fetch: (input: string, init: RequestInit) => Promise<Response>;
}

async function postJson(transport: Transport, path: string, body: unknown, token?: string): Promise<unknown> {
  const response = await transport.fetch(`${transport.apiBase}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new EndpointError(response.status, `${path} answered ${response.status}`);
  try {
    return await response.json();
  } catch (error) {
    throw new EndpointError(0, error instanceof Error ? error.message : String(error));
  }
}

/** What the LinkedIn agent reports for its connected account. */
export interface LinkedInAgentEndpoints {
  reportStatus(report: LinkedInStatusReport): Promise<void>;
  uploadPhoto(upload: LinkedInPhotoUpload): Promise<LinkedInPhotoUploadResult>;
}

export function linkedInAgentEndpoints(
  transport: Transport & { connectedAccountId: string; agentToken: string },
): LinkedInAgentEndpoints {
  const account = encodeURIComponent(transport.connectedAccountId);
  return {
    async reportStatus(report) {
      await postJson(transport, `/api/v1/linkedin/status/${account}`, report, transport.agentToken);
    },
    async uploadPhoto(upload) {
      const answer = LinkedInPhotoUploadResult.safeParse(
        await postJson(transport, `/api/v1/linkedin/photo/${account}`, upload, transport.agentToken),
      );
      if (!answer.success) throw new EndpointError(0, "malformed photo answer");
      return answer.data;
    },
  };
}

/** The session token for a desktop sign-in's one-time code. */
export async function exchangeDesktopCode(transport: Transport, input: DesktopExchangeInput): Promise<string> {
  const answer = DesktopExchangeResult.safeParse(await postJson(transport, "/api/v1/desktop-auth/exchange", input));
  if (!answer.success) throw new EndpointError(0, "malformed exchange answer");
  return answer.data.token;
}
