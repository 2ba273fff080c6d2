import path from "node:path";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const INDEX_ONLY = "Import the kit, the API, the messages and the platform through their index.";
const SHELL_ONLY = "Only web/src/platform knows about the desktop shell.";
const ACCESS_ONLY =
  "Ask the access module (src/access) who may see a record; visibility conditions are written only there.";
const VISIBILITY_SQL = "/record_share|json_each\\(@accounts\\)/";
// A refusal carries a reason from the contract's list, so that clients can say it in the user's language.
const REFUSAL_ONLY = {
  selector: "NewExpression[callee.name='ORPCError']",
  message: "Refuse a call with refusal() and a reason from the contract's list of server errors.",
};

// Which room of the web client a file sits in: a screen (one folder under features/ per screen
// group, nested parts included), the kits below the screens, the widget kit, or the frame.
function webRoom(file) {
  const at = file.replaceAll("\\", "/").lastIndexOf("web/src/");
  if (at < 0) return null;
  const [top, sub] = file
    .replaceAll("\\", "/")
    .slice(at + "web/src/".length)
    .split("/");
  if (top === "features" && sub) return { kind: "screen", name: sub };
  if (top === "kits" || top === "ui" || top === "app") return { kind: top, name: top };
  return null;
}

function roomError(from, to) {
  if (from.kind === "screen" && to.kind === "screen" && from.name !== to.name)
    return `The ${from.name} screen imports the ${to.name} screen's folder: move what both use to web/src/kits.`;
  if (from.kind === "screen" && to.kind === "app")
    return "Screens sit below the frame: what a screen needs from web/src/app belongs in web/src/kits.";
  if (from.kind === "kits" && (to.kind === "screen" || to.kind === "app"))
    return "Kits sit below the screens and the frame and import neither.";
  if (from.kind === "ui" && to.kind !== "ui") return "The widget kit imports nothing above it.";
  return null;
}

const webLayers = {
  rules: {
    rooms: {
      meta: { type: "problem", schema: [] },
      create(context) {
        const from = webRoom(context.filename);
        if (!from) return {};
        const check = (source) => {
          if (typeof source?.value !== "string" || !source.value.startsWith(".")) return;
          const to = webRoom(path.join(path.dirname(context.filename), source.value));
          const message = to && roomError(from, to);
          if (message) context.report({ node: source, message });
        };
        return {
          ImportDeclaration: (node) => check(node.source),
          ExportNamedDeclaration: (node) => check(node.source),
          ExportAllDeclaration: (node) => check(node.source),
          ImportExpression: (node) => check(node.source),
        };
      },
    },
  },
};

export default tseslint.config(
  {
    ignores: [
      "**/node_modules/**",
      "**/dist/**",
      "**/dist-desktop/**",
      "build/**",
      "apps/**",
      "web/src/messages/paraglide/**",
      "web/src/app/routeTree.gen.ts",
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["web/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: globals.browser },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["dev/**", "e2e/**", "packages/**", "scripts/**", "web/scripts/**", "**/*.config.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
  {
    // The benchmark's page functions run in the browser.
    files: ["e2e/bench/**"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // Tests poke at answers of any shape.
    files: ["**/*.test.{ts,tsx}", "**/test/**"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
  {
    // The layers of the web client: screens and the frame reach the kit, the API, the messages and
    // the platform through their index; the shell's bridge is the platform module's alone.
    files: ["web/src/**/*.{ts,tsx}"],
    ignores: ["web/src/platform/**", "web/src/**/*.test.{ts,tsx}", "web/src/test/**", "web/src/ui/testLocale.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { regex: "^(\\.\\./)+(ui|api|messages)/", message: INDEX_ONLY },
            { regex: "^(\\.\\./)+platform/(?!types$)", message: INDEX_ONLY },
            { regex: "^(\\.\\./)+platform/types$", allowTypeImports: true, message: INDEX_ONLY },
            { group: ["@pylo/platform-impl"], message: SHELL_ONLY },
          ],
        },
      ],
      "no-restricted-properties": [
        "error",
        { property: "__PYLO_IPC__", message: SHELL_ONLY },
        { object: "window", property: "webkit", message: SHELL_ONLY },
      ],
    },
  },
  {
    // Screens never import each other or the frame; kits never import screens.
    files: ["web/src/**/*.{ts,tsx}"],
    plugins: { "web-layers": webLayers },
    rules: { "web-layers/rooms": "error" },
  },
  {
    // Who may see which record is decided in the API server's access module alone: no procedure
    // writes a share table query or an accounts condition of its own.
    files: ["dev/api-server/src/**/*.ts"],
    ignores: [
      "dev/api-server/src/access/**",
      "dev/api-server/src/db/**",
      "dev/api-server/src/seed/**",
      // The one place refusals are made, and the one that passes a reader thread's refusal on.
      "dev/api-server/src/refusal.ts",
      "dev/api-server/src/reads/read-pool.ts",
    ],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: `Literal[value=${VISIBILITY_SQL}]`, message: ACCESS_ONLY },
        { selector: `TemplateElement[value.raw=${VISIBILITY_SQL}]`, message: ACCESS_ONLY },
        REFUSAL_ONLY,
      ],
    },
  },
  {
    files: ["dev/api-server/src/access/**/*.ts", "dev/api-server/src/db/**/*.ts"],
    rules: { "no-restricted-syntax": ["error", REFUSAL_ONLY] },
  },
);
