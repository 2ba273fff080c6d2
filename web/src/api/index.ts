export { apiClient, apiQueryUtils, RPCError, type ApiClient } from "./client";
export { authClient, currentSession, type Session } from "./auth";
export { authErrorText, errorText, refusalReason } from "./errorText";
export { ACCOUNT_KEY } from "./headers";
export { onWorkspaceFallback } from "./workspaceFallback";
export { ApiUnreachableError } from "./reachable";
export { clearSessionToken, getSessionToken, setSessionToken } from "./session";
export {
  EndpointError,
  exchangeDesktopCode,
  linkedInAgentEndpoints,
  type LinkedInAgentEndpoints,
} from "./agentEndpoints";
