import type { SweepStep } from "./probe";

// Every screen of the app, as the layout sweep opens it, under the router's own paths: the sweep
// compares these keys with the router's generated tree and fails on a route that is missing here.

/** Records of the demo data (and the sweep's own board) that the paths name. */
export interface SweepRecords {
  personId: string;
  companyId: string;
  legalOrgId: string;
  listId: string;
  boardListId: string;
  connectionId: string;
  inviteToken: string;
}

export type Locale = "de" | "en";
type Localised = string | Record<Locale, string>;

export interface Visit {
  /** What the report calls this state of the screen. */
  name: string;
  path: (r: SweepRecords) => string;
  /** Opened signed out (the sign-in pages and an invitation). */
  signedOut?: boolean;
  /** Shown once the screen has its content. */
  ready: string;
  /** Done in order after `ready`, each waiting for its element. */
  steps?: (Exclude<SweepStep, { click: string }> | { click: string; text?: Localised; nth?: number })[];
  /** Shown once the steps are done: the panel, menu or dialog they opened. */
  opened?: string;
  /** Every tab of the screen's tab bars in turn, measured on each. */
  everyTab?: boolean;
}

const MENU = "[role=menu]";
const DIALOG = "[role=dialog], [role=alertdialog]";
const TABLE_ROW = "main tbody tr";
const H1 = "main h1";

/** Open panels, menus and dialogs: each must lie inside the window. */
export const PANELS = `${MENU}, ${DIALOG}, [role=listbox], #netzwerk-rail, main aside, [data-sync-dock], [role=toolbar]`;

export const ROUTES: Record<string, Visit[]> = {
  "/": [{ name: "start", path: () => "/", ready: TABLE_ROW }],
  "/$": [{ name: "no such screen", path: () => "/gibt-es-nicht/auch-nicht-hier", ready: "[data-not-found]" }],
  "/login": [{ name: "sign-in", path: () => "/login", signedOut: true, ready: "form" }],
  "/signup": [{ name: "sign-up", path: () => "/signup", signedOut: true, ready: "form" }],
  "/einladung/$token": [
    { name: "invitation", path: (r) => `/einladung/${r.inviteToken}`, signedOut: true, ready: "main, form, h1" },
  ],
  "/netzwerk": [
    { name: "people", path: () => "/netzwerk", ready: TABLE_ROW },
    { name: "people, team view", path: () => "/netzwerk?scope=team", ready: TABLE_ROW },
    {
      name: "people as cards",
      path: () => "/netzwerk?sort=name",
      ready: TABLE_ROW,
      steps: [{ click: "main [role=radiogroup] [role=radio]", nth: 1 }],
    },
    {
      name: "people, row menu",
      path: () => "/netzwerk",
      ready: TABLE_ROW,
      steps: [{ click: `${TABLE_ROW} td:last-child button` }],
      opened: MENU,
    },
    {
      name: "people, two selected",
      path: () => "/netzwerk?sort=name",
      ready: TABLE_ROW,
      steps: [
        { click: `${TABLE_ROW} td:first-child button`, nth: 0 },
        { click: `${TABLE_ROW} td:first-child button`, nth: 1 },
      ],
      opened: "[role=toolbar][aria-hidden=false]",
    },
    {
      name: "people, delete asked",
      path: () => "/netzwerk?sort=name",
      ready: TABLE_ROW,
      steps: [
        { click: `${TABLE_ROW} td:first-child button`, nth: 0 },
        { click: "[role=toolbar] > button", text: { de: "Löschen", en: "Delete" } },
      ],
      opened: DIALOG,
    },
    {
      name: "people, rail and a filter",
      path: () => "/netzwerk",
      ready: TABLE_ROW,
      // The rail toggle opens the rail where it was folded away; its first filter opens a popover.
      steps: [{ click: "#netzwerk-rail button[aria-haspopup], #netzwerk-rail [class*=facetTrigger]" }],
      opened: "#netzwerk-rail",
    },
  ],
  "/companies": [
    { name: "companies", path: () => "/companies", ready: TABLE_ROW },
    { name: "companies, team view", path: () => "/companies?scope=team", ready: TABLE_ROW },
    {
      name: "companies, side panel",
      path: () => "/companies",
      ready: TABLE_ROW,
      steps: [{ scroll: `${TABLE_ROW}:nth-child(8)` }, { click: `${TABLE_ROW}:nth-child(8) td:nth-child(2) a` }],
      opened: "main aside",
    },
  ],
  "/companies/$companyId": [
    { name: "company profile", path: (r) => `/companies/${r.companyId}`, ready: "main [role=tablist]", everyTab: true },
    {
      name: "company enrichment",
      path: (r) => `/companies/${r.companyId}`,
      ready: "main [role=tablist]",
      steps: [
        { click: "main button[aria-haspopup=menu]", text: { de: "Mehr", en: "More" } },
        { click: "[role=menuitemradio]" },
      ],
      opened: DIALOG,
    },
  ],
  "/companies/dubletten": [{ name: "company duplicates", path: () => "/companies/dubletten", ready: H1 }],
  "/dubletten": [{ name: "people duplicates", path: () => "/dubletten", ready: H1 }],
  "/legal-companies": [{ name: "legal companies", path: () => "/legal-companies", ready: TABLE_ROW }],
  "/legal-companies/$legalOrgId": [
    {
      name: "legal company profile",
      path: (r) => `/legal-companies/${r.legalOrgId}`,
      ready: "main [role=tablist]",
      everyTab: true,
    },
  ],
  "/listen": [{ name: "lists", path: () => "/listen", ready: "main table" }],
  "/listen/$listId": [
    { name: "list workspace", path: (r) => `/listen/${r.listId}`, ready: H1 },
    {
      name: "board workspace",
      path: (r) => `/listen/${r.boardListId}`,
      ready: "main [role=tablist]",
      everyTab: true,
    },
  ],
  "/listen/erstellen": [{ name: "list wizard", path: () => "/listen/erstellen", ready: H1 }],
  "/personen/$personId": [
    { name: "person profile", path: (r) => `/personen/${r.personId}`, ready: "main [role=tablist]", everyTab: true },
  ],
  "/personen/new": [{ name: "new person", path: () => "/personen/new", ready: "main form" }],
  "/heute": [{ name: "today", path: () => "/heute", ready: H1 }],
  "/map": [{ name: "map", path: () => "/map", ready: ".leaflet-container" }],
  "/signale": [{ name: "signals", path: () => "/signale", ready: H1 }],
  "/ask": [{ name: "ask", path: () => "/ask", ready: H1 }],
  "/berichte": [{ name: "reports", path: () => "/berichte", ready: "main p" }],
  "/konten": [{ name: "accounts", path: () => "/konten", ready: H1 }],
  "/papierkorb": [{ name: "trash", path: () => "/papierkorb", ready: H1 }],
  "/team-start": [{ name: "team start", path: () => "/team-start", ready: H1 }],
  "/settings/": [{ name: "settings", path: () => "/settings/", ready: H1 }],
  "/settings/beta": [{ name: "beta settings", path: () => "/settings/beta", ready: H1 }],
  "/settings/konten": [
    { name: "connected accounts", path: () => "/settings/konten", ready: "[data-testid=google-account]" },
    {
      name: "connected accounts, adding one",
      path: () => "/settings/konten",
      ready: "[data-testid=google-account]",
      steps: [{ click: "main button", text: { de: "Konto verbinden", en: "Connect account" } }],
    },
  ],
  "/settings/konten/$connectionId": [
    { name: "connection", path: (r) => `/settings/konten/${r.connectionId}`, ready: H1 },
  ],
  "/settings/sprache": [{ name: "language", path: () => "/settings/sprache", ready: H1 }],
  "/settings/team": [{ name: "team settings", path: () => "/settings/team", ready: "main li, main button" }],
};

/** The frame's own menus and dialogs, opened over the people screen. */
export const FRAME: Visit[] = [
  {
    name: "command palette",
    path: () => "/netzwerk",
    ready: TABLE_ROW,
    steps: [{ key: "k", ctrl: true }],
    opened: DIALOG,
  },
  {
    name: "user menu",
    path: () => "/netzwerk",
    ready: TABLE_ROW,
    steps: [{ click: "nav button[aria-haspopup=menu]" }],
    opened: MENU,
  },
  {
    name: "workspace menu",
    path: () => "/netzwerk",
    ready: TABLE_ROW,
    steps: [{ click: "aside button[aria-haspopup=menu]" }],
    opened: MENU,
  },
];

/** Every visit of the sweep, in the order of the router's paths. */
export function allVisits(): Visit[] {
  return [...Object.values(ROUTES).flat(), ...FRAME];
}

/** The router's paths as its generated tree lists them, read from the file itself. */
export function routerPaths(routeTreeSource: string): string[] {
  const union = /fullPaths:\s*((?:\s*\|\s*"[^"]*")+)/.exec(routeTreeSource);
  if (!union) throw new Error("no fullPaths in the route tree");
  return [...union[1]!.matchAll(/"([^"]*)"/g)].map((m) => m[1]!);
}
