// Who sees which record, at which level, and who may change it: asked by every procedure that
// names a record, and the only code that says so.
export * from "./accounts";
export * from "./connections";
export * from "./lists";
export * from "./people";
export * from "./records";
export * from "./scope";
export * from "./visibility";
export * from "./who";
