import type { EmailSuggestion, PersonProfile } from "@pylo/contract";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { ExperienceCard } from "./history";
import { PersonHeader, ProfileEditable } from "../../kits/profile";
import { ContactCard } from "./ContactCard";
import { overviewSections } from "./personModel";

// The contact card, the header and the overview's cards as the profile binds them, with handlers
// standing in for the server.

withLocale("de");

const ID = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

function person(overrides: Partial<PersonProfile> = {}): PersonProfile {
  return {
    id: ID(1),
    displayName: "Greta Sommerfeld",
    imageUrl: null,
    primaryEmail: "greta@x.example",
    emails: [{ id: ID(2), email: "greta@x.example", isPrimary: true }],
    phones: [],
    meetingsAll: 0,
    meetings90: 0,
    score: null,
    tags: [],
    facts: null,
    sources: [],
    accessLevel: "full",
    can: { edit: true, delete: true, share: true, merge: true, claim: true },
    counts: { timeline: 0, notes: 0, files: 0 },
    birthday: null,
    metNote: null,
    introducedBy: null,
    linkedinUrl: null,
    recordFields: [],
    recentInteractions: [],
    connections: [],
    timelineEvents: [],
    ...overrides,
  };
}

// The e-mail box reads its suggestions through the query cache; `lookup` stands in for the server.
const suggestQuery = (lookup: (q: string) => Promise<EmailSuggestion[]>) => (q: string) => ({
  queryKey: ["suggestEmails", q],
  queryFn: () => lookup(q),
});

function renderWithCache(ui: ReactElement) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
}

function renderCard(p: PersonProfile, lookup = vi.fn(async (_q: string): Promise<EmailSuggestion[]> => [])) {
  const handlers = {
    email: { add: vi.fn(), remove: vi.fn(), setPrimary: vi.fn(), suggest: suggestQuery(lookup) },
    phone: { add: vi.fn(), remove: vi.fn() },
    attributes: { edit: vi.fn(), create: vi.fn(), busy: false, createBusy: false },
  };
  renderWithCache(<ContactCard person={p} {...handlers} />);
  return handlers;
}

const station = {
  id: "s",
  name: "Hafenlicht",
  companyLocalId: null,
  role: null,
  description: null,
  since: null,
  until: null,
  manual: false,
};

describe("contact card", () => {
  it.each([
    ["no facts, no phones", person(), "E-Mail-Adressen", false],
    ["a phone only", person({ phones: [{ id: ID(3), phone: "+49 30 1", type: null }] }), "Kontakt", true],
    [
      "a current company",
      person({ facts: { role: null, location: null, companies: [{ ...station, current: true }] } }),
      "Über",
      true,
    ],
    // A past station alone shows no fact, so the card keeps its plainer title.
    [
      "only a past station",
      person({ facts: { role: null, location: null, companies: [{ ...station, current: false }] } }),
      "E-Mail-Adressen",
      false,
    ],
  ])("with %s is titled %s", (_, p, title, emailHeading) => {
    renderCard(p);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(title);
    expect(screen.queryByRole("heading", { level: 3, name: "E-Mail-Adressen" }) !== null).toBe(emailHeading);
    // The phone section shows whether or not there are numbers.
    expect(screen.getByRole("heading", { level: 3, name: "Telefonnummern" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Nummer hinzufügen" })).toBeTruthy();
  });

  it("adds a number of four characters or more, drops shorter ones and cancels on Escape", () => {
    const { phone } = renderCard(person());
    const type = (text: string, key: string) => {
      fireEvent.click(screen.getByRole("button", { name: "Nummer hinzufügen" }));
      const input = screen.getByRole("textbox", { name: "Nummer hinzufügen" });
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key });
    };
    type(" 123 ", "Enter");
    type("+49 30 5", "Escape");
    type(" +49 30 5 ", "Enter");
    expect(phone.add.mock.calls).toEqual([["+49 30 5"]]);
  });

  it("shows a number with its flag, type and a digits-only call link", () => {
    renderCard(person({ phones: [{ id: ID(3), phone: "0049 (30) 123-45", type: "work" }] }));
    const link = screen.getByRole("link", { name: /0049/ });
    expect(link.getAttribute("href")).toBe("tel:00493012345");
    expect(link.textContent).toContain("\u{1F1E9}\u{1F1EA}");
    expect(screen.getByText("Arbeit")).toBeTruthy();
  });

  it("opens an attribute's editor by its value and shows a dash for none", () => {
    const field = { id: ID(9), label: "Ticketgröße", display: null, dataType: "number" as const, options: [] };
    const { attributes } = renderCard(person({ recordFields: [field] }));
    fireEvent.click(screen.getByRole("button", { name: "—" }));
    expect(attributes.edit).toHaveBeenCalledWith(field);
  });

  describe("e-mail suggestions", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("asks for the typed text once typing pauses and adds a chosen suggestion", async () => {
      const lookup = vi.fn(async (_q: string) => [
        { email: "max@gmail.com", kind: "person" as const, ownerId: ID(5), ownerLabel: "Max M.", merges: true },
        {
          email: "info@muster.example",
          kind: "company" as const,
          ownerId: ID(6),
          ownerLabel: "Muster GmbH",
          merges: false,
        },
      ]);
      const { email } = renderCard(person(), lookup);
      fireEvent.click(screen.getByRole("button", { name: "E-Mail hinzufügen" }));
      const input = screen.getByRole("textbox", { name: "E-Mail hinzufügen" });
      fireEvent.change(input, { target: { value: "ma" } });
      fireEvent.change(input, { target: { value: "max" } });
      await act(() => vi.advanceTimersByTimeAsync(179));
      expect(lookup).not.toHaveBeenCalled();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(lookup.mock.calls).toEqual([["max"]]);
      // The query cache hands the answer over in a task of its own.
      await act(() => vi.advanceTimersByTimeAsync(0));
      const list = screen.getByRole("listbox");
      expect(within(list).getByText("Kontakt: Max M.")).toBeTruthy();
      expect(within(list).getByText("Firma: Muster GmbH")).toBeTruthy();
      fireEvent.click(within(list).getByText("max@gmail.com"));
      expect(email.add).toHaveBeenCalledWith("max@gmail.com");
    });
  });
});

describe("person header", () => {
  function renderHeader() {
    const handlers = { onRename: vi.fn(), onAddTag: vi.fn(), onRemoveTag: vi.fn(), onOpenList: vi.fn() };
    render(
      <PersonHeader
        displayName="Greta Sommerfeld"
        primaryEmail="greta@x.example"
        phone="+49 40 5551234"
        meetingsAll={15}
        meetings90={4}
        score={84}
        tags={[{ id: ID(7), name: "Investor", color: "purple" }]}
        tagSuggestions={[{ name: "Mentor" }]}
        owners={[{ userId: "u1", name: "Anna Becker" }]}
        location="Hamburg"
        listChips={[{ id: ID(8), name: "Investoren" }]}
        {...handlers}
      />,
    );
    return handlers;
  }

  it("shows the bound record: name, band, contact line, lists and tags", () => {
    renderHeader();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Greta Sommerfeld");
    expect(screen.getByText("Sehr stark")).toBeTruthy();
    for (const text of ["Hamburg", "greta@x.example", "+49 40 5551234", "15 Interaktionen · 4 in 90 Tagen"]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByTitle("Anna Becker")).toBeTruthy();
  });

  it("renames with the trimmed name on Enter and not on Escape", () => {
    const { onRename } = renderHeader();
    const edit = (text: string, key: string) => {
      fireEvent.click(screen.getByRole("button", { name: "Greta Sommerfeld" }));
      const input = screen.getByRole("textbox", { name: "Namen bearbeiten" });
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key });
    };
    edit("Greta Meier", "Escape");
    edit("  Greta Sommerfeld-Meier ", "Enter");
    expect(onRename.mock.calls).toEqual([["Greta Sommerfeld-Meier"]]);
  });

  it("opens a list chip and removes a tag by its id", () => {
    const { onOpenList, onRemoveTag } = renderHeader();
    fireEvent.click(screen.getByRole("button", { name: "Investoren" }));
    fireEvent.click(screen.getByRole("button", { name: "Tag entfernen: Investor" }));
    expect(onOpenList).toHaveBeenCalledWith(ID(8));
    expect(onRemoveTag).toHaveBeenCalledWith(ID(7));
  });
});

describe("a person seen only through a shared list", () => {
  // As the server answers it: master data, no contact details, notes or attributes, no changes.
  const restricted = person({
    accessLevel: "restricted",
    can: { edit: false, delete: false, share: false, merge: false, claim: false },
    primaryEmail: null,
    emails: [],
    facts: { role: "Einkauf", location: "Kiel", companies: [{ ...station, current: true }] },
  });

  it.each([
    ["seen whole", person(), { birthday: true, contact: true, met: true }],
    ["restricted, with facts", restricted, { birthday: false, contact: true, met: false }],
    // Nothing would fill the card but its title.
    [
      "restricted, nothing known",
      person({ ...restricted, facts: null }),
      { birthday: false, contact: false, met: false },
    ],
  ])("%s shows the overview's cards %j", (_, p, sections) => {
    expect(overviewSections(p)).toEqual(sections);
  });

  it("shows the facts and offers no change, only what opens", () => {
    const save = vi.fn();
    renderWithCache(
      <ProfileEditable value={false}>
        <PersonHeader
          displayName="Greta Sommerfeld"
          meetingsAll={0}
          meetings90={0}
          score={null}
          tags={[{ id: ID(7), name: "Investor", color: "purple" }]}
          listChips={[{ id: ID(8), name: "Investoren" }]}
          onAddTag={save}
          onRemoveTag={save}
          onOpenList={save}
        />
        <ContactCard
          person={restricted}
          email={{ add: save, remove: save, setPrimary: save, suggest: suggestQuery(vi.fn()) }}
          phone={{ add: save, remove: save }}
          attributes={{ edit: save, create: save, busy: false, createBusy: false }}
        />
        <ExperienceCard
          stations={restricted.facts!.companies}
          changes={{ add: vi.fn(), update: vi.fn(), remove: save }}
        />
      </ProfileEditable>,
    );
    // The avatar's lightbox and a list still open; editors, adders and empty contact sections are gone.
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["GS", "Investoren"]);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByRole("heading", { level: 3 })).toBeNull();
    for (const text of ["Greta Sommerfeld", "Einkauf", "Kiel"]) expect(screen.getByText(text)).toBeTruthy();
    expect(save).not.toHaveBeenCalled();
  });
});
