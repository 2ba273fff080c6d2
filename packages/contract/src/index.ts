export * from "./schemas";
export * from "./procedures";
export * from "./search";
export * from "./today";
export * from "./network";
export * from "./connections";
export * from "./linkedin";
