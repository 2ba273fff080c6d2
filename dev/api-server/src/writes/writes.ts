import { importChatExport } from "../whatsapp/chat-export";
import { importRows } from "../lists/list-csv";
import { materializeIfStale } from "../lists/list-members";
import { removePeople } from "../people/people";
import { restorePeople } from "../people/trash";
import { storeMessageBatch } from "../whatsapp/whatsapp-store";

// The writes that can run for a second or more (a few thousand rows in one transaction, or a Smart
// List's rule worked out over the whole network before a read of its page). They
// touch the database only through the connection they are given and take plain data, so the
// writer thread can run them on its own connection.
export const WRITES = {
  importRows,
  importChatExport,
  removePeople,
  restorePeople,
  materializeIfStale,
  storeMessageBatch,
};

export type WriteName = keyof typeof WRITES;
type Tail<T> = T extends (db: never, ...rest: infer R) => unknown ? R : never;
export type WriteArgs<N extends WriteName> = Tail<(typeof WRITES)[N]>;
export type WriteResult<N extends WriteName> = ReturnType<(typeof WRITES)[N]>;
