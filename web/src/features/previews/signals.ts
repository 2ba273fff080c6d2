import { m } from "../../messages";

export type SignalType = "jobwechsel" | "funding" | "neue-gruender" | "geburtstag" | "firma";

export interface Signal {
  id: string;
  type: SignalType;
  name: string;
  /** Text in which the parts between asterisks are emphasised. */
  message: string;
  time: string;
  unread: boolean;
  avatarSrc?: string;
}

export const SIGNAL_BADGES: Record<SignalType, string> = {
  jobwechsel: "🔔",
  funding: "🚀",
  "neue-gruender": "💡",
  geburtstag: "🎁",
  firma: "📈",
};

export type SignalTabKey = "alle" | "ungelesen" | "jobwechsel" | "funding" | "neue-gruender" | "geburtstag";

export interface SignalTab {
  key: SignalTabKey;
  label: () => string;
  shows: (signal: Signal) => boolean;
}

const ofType = (type: SignalType) => (signal: Signal) => signal.type === type;

// Company signals ("firma") have no tab of their own and show under "Alle" only.
export const SIGNAL_TABS: readonly SignalTab[] = [
  { key: "alle", label: m.signals_tab_alle, shows: () => true },
  { key: "ungelesen", label: m.signals_tab_ungelesen, shows: (signal) => signal.unread },
  { key: "jobwechsel", label: m.signals_tab_jobwechsel, shows: ofType("jobwechsel") },
  { key: "funding", label: m.signals_tab_funding, shows: ofType("funding") },
  { key: "neue-gruender", label: m.signals_tab_neue_gruender, shows: ofType("neue-gruender") },
  { key: "geburtstag", label: m.signals_tab_geburtstag, shows: ofType("geburtstag") },
];

/** The built-in sample until signals come from the server; texts follow the current language. */
export function sampleSignals(): Signal[] {
  return [
    {
      id: "s1",
      type: "geburtstag",
      name: "Wiebke Hansen",
      message: m.signals_sample_birthday(),
      time: m.signals_hours_ago({ hours: "1" }),
      unread: true,
    },
    {
      id: "s2",
      type: "jobwechsel",
      name: "Malte Iversen",
      message: m.signals_sample_job_change(),
      time: m.signals_hours_ago({ hours: "1" }),
      unread: true,
    },
    {
      id: "s3",
      type: "neue-gruender",
      name: "Thea Brandt",
      message: m.signals_sample_new_founder(),
      time: m.signals_hours_ago({ hours: "6" }),
      unread: true,
    },
    {
      id: "s4",
      type: "funding",
      name: "Seewind Energie",
      message: m.signals_sample_funding(),
      time: m.signals_sample_date_funding(),
      unread: false,
    },
    {
      id: "s5",
      type: "firma",
      name: "Hafenlicht Software",
      message: m.signals_sample_growth(),
      time: m.signals_sample_date_growth(),
      unread: false,
    },
  ];
}

/** The text split into plain and emphasised parts, at the asterisks. */
export function emphasisParts(text: string): { text: string; emphasised: boolean }[] {
  return text
    .split("*")
    .map((part, index) => ({ text: part, emphasised: index % 2 === 1 }))
    .filter((part) => part.text !== "");
}
