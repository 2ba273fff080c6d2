// The writer thread runs TypeScript like the server itself.
import { register } from "tsx/esm/api";

register();
await import("./write-worker.ts");
