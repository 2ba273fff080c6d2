// Measures the activity reads and the chat import on the server side: the conversation of a
// person with 2,000 interactions at the first page and at all rows, and the import of a chat
// export at the largest allowed size (5,000,000 characters), the first time and again (when
// every message is already there). Prints the median and the slowest of several runs in ms.
//
//   pnpm --filter api-server exec tsx bench/person-activity-bench.ts [--runs 10]

import { randomUUID } from "node:crypto";
import { parseChatExport } from "../src/whatsapp/chat-export-parser";
import { importChatExport } from "../src/whatsapp/chat-export";
import { conversation } from "../src/people/person-activity";
import { benchDatabase, measure, runsOption } from "./support";

const runs = runsOption(10);
const INTERACTIONS = 2_000;
const { db, who, account, userId, now, close } = benchDatabase("activity-bench");
db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)").run(
  account,
  userId,
  now,
);
const person = (name: string) => {
  const id = randomUUID();
  db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
  ).run(id, account, name, now, now);
  return id;
};

const talked = person("Viel Kontakt");
db.transaction(() => {
  const insert = db.prepare(
    `INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at, body, message_kind)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  for (let i = 0; i < INTERACTIONS; i++) {
    const kind = ["email", "whatsapp", "meeting"][i % 3]!;
    insert.run(
      randomUUID(),
      talked,
      userId,
      kind,
      kind === "meeting" ? null : i % 2 ? "inbound" : "outbound",
      kind === "whatsapp" ? null : `Betreff ${i}`,
      now - i * 3_600_000,
      kind === "whatsapp" ? `Nachricht ${i} mit etwas Text, wie er in Chats steht.` : null,
      kind === "whatsapp" ? "text" : null,
    );
  }
})();

console.log(`${INTERACTIONS} interactions of one person, ${runs} runs each`);
measure("people.conversation, 50 rows", runs, () => conversation(db, who, { personId: talked, limit: 50, offset: 0 }));
measure("people.conversation, all 2,000 rows", runs, () =>
  conversation(db, who, { personId: talked, limit: INTERACTIONS, offset: 0 }),
);

// The largest export the contract admits, in German with umlauts, emoji and two senders.
const line = (i: number) => {
  const day = String((i % 28) + 1).padStart(2, "0");
  const month = String((Math.floor(i / 28) % 12) + 1).padStart(2, "0");
  const at = `[${day}.${month}.${String(20 + (Math.floor(i / 336) % 5))}, 1${i % 10}:${String(i % 60).padStart(2, "0")}:${String(Math.floor(i / 60) % 60).padStart(2, "0")}]`;
  return `${at} ${i % 2 ? "Anna Becker" : "Miriam Sonnleitner"}: Grüße aus Köln 👋 Nachricht ${i}, bis später!\n`;
};
let text = "";
for (let i = 0; text.length + line(i).length <= 5_000_000; i++) text += line(i);
const messages = parseChatExport(text).length;
console.log(
  `chat export of ${text.length.toLocaleString("de-DE")} characters, ${messages.toLocaleString("de-DE")} messages`,
);
measure("parse the export", Math.min(runs, 5), () => parseChatExport(text));
const imports = Math.min(runs, 3);
// One more fresh person than runs: the first call warms up.
const fresh = Array.from({ length: imports + 1 }, (_, i) => person(`Import ${i}`));
let n = 0;
measure("whatsapp.importChatExport, first time", imports, () =>
  importChatExport(db, who, {
    personId: fresh[n++]!,
    text,
    ownName: "Anna Becker",
    storeMessageText: true,
    timeZone: "Europe/Berlin",
  }),
);
measure("whatsapp.importChatExport, the same file again", imports, () =>
  importChatExport(db, who, {
    personId: fresh[0]!,
    text,
    ownName: "Anna Becker",
    storeMessageText: true,
    timeZone: "Europe/Berlin",
  }),
);

close();
