// Reader threads run TypeScript like the server itself.
import { register } from "tsx/esm/api";

register();
await import("./read-worker.ts");
