import { m } from "../../messages";
import type { InteractionItem } from "../../ui";
import type { Connection } from "../../kits/profile";

// Sample content every company profile shows until connections and news come from the server.

export const sampleConnections = (): Connection[] => [
  { id: "sample-1", name: "Mira Hoffmann", role: m.company_sample_role_founder(), strength: "Very Strong" },
  { id: "sample-2", name: "Jakob Lenz", role: m.company_sample_role_cto(), strength: "Strong" },
  { id: "sample-3", name: "Elif Demir", role: m.company_sample_role_investor(), strength: "Strong" },
];

export const sampleNews = (): InteractionItem[] => [
  { id: "news-1", kind: "alert", label: m.company_sample_news_round(), date: "2026-11-18" },
  { id: "news-2", kind: "alert", label: m.company_sample_news_hire(), date: "2026-09-02" },
  { id: "news-3", kind: "alert", label: m.company_sample_news_office(), date: "2026-06-24" },
];
