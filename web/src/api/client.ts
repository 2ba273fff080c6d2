import { createORPCClient, ORPCError } from "@orpc/client";
import { RPCLink } from "@orpc/client/fetch";
import type { ContractRouterClient } from "@orpc/contract";
import { createTanstackQueryUtils } from "@orpc/tanstack-query";
import type { Contract } from "@pylo/contract";
import { API_BASE, platformFetch, platformStorage, type PlatformFetch } from "../platform";
import { MALFORMED_CODE } from "./errorText";
import { ACCOUNT_KEY, rpcHeaders, WORKSPACE_HEADER } from "./headers";
import { reachableFetch } from "./reachable";
import { tellWorkspaceFallback, workspaceFallback, type WorkspaceFallbackOptions } from "./workspaceFallback";

/** The error every failed procedure call rejects with: `defined`, `code`, `status`, `message`, `data`. */
export { ORPCError as RPCError };

export type ApiClient = ContractRouterClient<Contract>;

export const RPC_PATH = "/api/v1/rpc";

interface ApiClientOptions {
  baseUrl: string;
  fetch: PlatformFetch;
  headers: () => Record<string, string>;
  /** Where a stored workspace the user is no longer in is dropped; none for calls without one. */
  workspace?: WorkspaceFallbackOptions;
}

export function createApiClient({ baseUrl, fetch, headers, workspace }: ApiClientOptions): ApiClient {
  const link = new RPCLink({
    url: `${baseUrl.replace(/\/+$/, "")}${RPC_PATH}`,
    method: "POST",
    headers,
    fetch: (request, init) => fetch(request, init),
    interceptors: [
      async ({ next }) => {
        try {
          return await next();
        } catch (error) {
          if (error instanceof ORPCError && error.code === "MALFORMED_ORPC_ERROR_RESPONSE") {
            throw new ORPCError(MALFORMED_CODE, {
              status: error.status,
              message: error.message === error.code ? MALFORMED_CODE : error.message,
              data: error.data,
              cause: error,
            });
          }
          throw error;
        }
      },
      ...(workspace ? [workspaceFallback(workspace)] : []),
    ],
  });
  return createORPCClient<ApiClient>(link);
}

const transport = reachableFetch(platformFetch);

const withoutWorkspace = createApiClient({
  baseUrl: API_BASE,
  fetch: transport,
  headers: () => {
    const { [WORKSPACE_HEADER]: _workspace, ...rest } = rpcHeaders();
    return rest;
  },
});

export const apiClient: ApiClient = createApiClient({
  baseUrl: API_BASE,
  fetch: transport,
  headers: rpcHeaders,
  workspace: {
    stored: { get: () => platformStorage.get(ACCOUNT_KEY), remove: () => platformStorage.remove(ACCOUNT_KEY) },
    accountIds: async () => (await withoutWorkspace.team.myAccounts({})).map((a) => a.accountId),
    onFallback: tellWorkspaceFallback,
  },
});

/** Cache-aware reads and invalidation keys per procedure and namespace. */
export const apiQueryUtils = createTanstackQueryUtils(apiClient);
