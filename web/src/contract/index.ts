export * from "./schemas";
export * from "./procedures";
