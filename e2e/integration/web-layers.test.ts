import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

// The repository's own lint configuration on small files placed in the web client's rooms: the
// direction screens → kits → widgets holds only while the rule sees every kind of import.

const eslint = new ESLint({ cwd: fileURLToPath(new URL("../..", import.meta.url)) });

async function roomErrors(file: string, code: string): Promise<number> {
  const [result] = await eslint.lintText(code, { filePath: file });
  return result!.messages.filter((message) => message.ruleId === "web-layers/rooms").length;
}

describe("the web client's rooms", () => {
  it.each([
    [
      "web/src/features/network/a.ts",
      'import { x } from "../lists/listsModel";',
      1,
      "a screen reaching into another screen",
    ],
    ["web/src/features/network/a.ts", 'export * from "../lists/listsModel";', 1, "re-exporting counts as importing"],
    ["web/src/features/network/a.ts", 'void import("../lists/ListsPage");', 1, "a lazy import is still an import"],
    [
      "web/src/features/network/a.ts",
      'import { x } from "../../app/router";',
      1,
      "a screen reaching up into the frame",
    ],
    [
      "web/src/features/person/activity/a.ts",
      'import { x } from "../../lists/listsModel";',
      1,
      "a nested part is held to its screen's room",
    ],
    [
      "web/src/features/person/activity/a.ts",
      'import { x } from "../PersonDetailPage";',
      0,
      "a part may use its own screen",
    ],
    ["web/src/features/network/a.ts", 'import { x } from "../../kits/scope";', 0, "screens use kits"],
    ["web/src/features/network/a.ts", 'import { x } from "./networkModel";', 0, "a screen uses its own files"],
    [
      "web/src/kits/tables/a.ts",
      'import { x } from "../../features/network/networkModel";',
      1,
      "kits sit below screens",
    ],
    ["web/src/kits/a.ts", 'import { x } from "../app/queryClient";', 1, "kits sit below the frame"],
    ["web/src/ui/a.ts", 'import { x } from "../kits/scope";', 1, "the widget kit is the lowest room"],
    ["web/src/app/a.ts", 'import { x } from "../features/network/NetworkPage";', 0, "the frame opens screens"],
  ])("%s: %s → %i (%s)", async (file, code, errors) => {
    expect(await roomErrors(file, code)).toBe(errors);
  });
});
