// The list the list benches open: a Smart List whose rule selects about half of a large network,
// with the table view the app creates when the user starts with a table.

/** Creates the list through `stack.call`; answers its id. */
export async function smartList(stack) {
  const { id } = await stack.call("lists/create", {
    name: "Enge Kontakte",
    subjectType: "person",
    rule: { op: "and", children: [{ field: "score", op: "gte", value: 50 }] },
  });
  // The view the app creates when the user starts with a table.
  await stack.call("views/create", {
    listId: id,
    name: "Tabelle",
    defaultLayout: "table",
    layoutConfig: {
      table: { columns: ["name", "company", "stage", "last_contact"], groupBy: null },
      board: {
        title: "name",
        subtitle: "company",
        badges: ["tag"],
        footer: "last_contact",
        groupBy: "stage",
        sumField: null,
      },
    },
  });
  return id;
}
