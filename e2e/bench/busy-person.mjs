// The busy person the profile benches open: 2,000 interactions (a chat export imported as a user
// does), 20 stations and a place in three lists, built through the API as the demo user.

const MESSAGES = 2000;
export const STATIONS = 20;
export const NAME = "Viola Beschäftigt";

/** A chat export of `count` messages, one every three hours back from now, in the phone's 12-hour form. */
function chatExport(count) {
  const lines = [];
  const start = Date.now() - count * 3 * 3_600_000;
  for (let i = 0; i < count; i++) {
    const at = new Date(start + i * 3 * 3_600_000);
    const hour = at.getHours() % 12 || 12;
    const stamp = `${at.getMonth() + 1}/${at.getDate()}/${String(at.getFullYear()).slice(2)}, ${hour}:${String(at.getMinutes()).padStart(2, "0")} ${at.getHours() < 12 ? "AM" : "PM"}`;
    lines.push(`${stamp} - ${i % 2 ? "Anna Becker" : NAME}: Nachricht ${i + 1} zum Projekt`);
  }
  return `${lines.join("\n")}\n`;
}

/** Creates the person through `stack.call`; answers its id and how many messages the import created. */
export async function busyPerson(stack) {
  const { id } = await stack.call("people/create", { displayName: NAME, email: "viola@beschaeftigt.example" });
  const imported = await stack.call("whatsapp/importChatExport", {
    personId: id,
    text: chatExport(MESSAGES),
    ownName: "Anna Becker",
  });
  for (let i = 0; i < STATIONS; i++) {
    await stack.call("people/addStation", {
      personId: id,
      company: `Station ${i + 1} GmbH`,
      role: "Beraterin",
      from: `${2000 + i}-01`,
      ...(i < STATIONS - 1 ? { to: `${2001 + i}-01` } : {}),
      description: "Projektarbeit",
    });
  }
  for (const name of ["Beirat", "Investoren", "Alumni"]) {
    const list = await stack.call("lists/create", { name: `${name} Messung`, subjectType: "person" });
    await stack.call("lists/addMembers", { listId: list.id, subjectIds: [id] });
  }
  return { id, created: imported.created };
}
