// Same person (mailbox and number keys) and creating a person: asked by every path that makes or
// matches a card, so that all of them agree whom an address or a number belongs to.
export * from "./keys";
export * from "./people";
