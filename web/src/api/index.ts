export { apiClient, apiQueryUtils, RPCError, type ApiClient } from "./client";
