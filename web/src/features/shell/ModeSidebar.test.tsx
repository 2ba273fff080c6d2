import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { ModeSidebar, type ModeSidebarProps } from "./ModeSidebar";
import { networkSections, sidebarFor } from "./navigation";

withLocale("de");

const props = (changes: Partial<ModeSidebarProps> = {}): ModeSidebarProps => ({
  mode: sidebarFor("/netzwerk", { people: 3, companies: 2, legalOrganisations: 1, merges: 0, lists: [] }),
  collapsed: false,
  onScopeChange: vi.fn(),
  onCollapse: vi.fn(),
  onSearchOpen: vi.fn(),
  renderLink: ({ to, className, children, label }) => (
    <a href={to} className={className} aria-label={label}>
      {children}
    </a>
  ),
  workspaces: [],
  onWorkspaceSelect: vi.fn(),
  onCreateTeam: vi.fn(),
  ...changes,
});

describe("ModeSidebar", () => {
  it("changes the scope only when the other half is pressed", () => {
    const onScopeChange = vi.fn();
    render(<ModeSidebar {...props({ onScopeChange, scope: "mein" })} />);
    fireEvent.click(screen.getByRole("radio", { name: "Mein" }));
    expect(onScopeChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("radio", { name: "Team" }));
    expect(onScopeChange).toHaveBeenCalledWith("team");
    expect(screen.getByLabelText("Geltungsbereich")).toBeTruthy();
  });

  it("links entries with a target and leaves the others inert with a tooltip", () => {
    render(<ModeSidebar {...props()} />);
    expect(screen.getByRole("link", { name: /^Alle Personen/ }).getAttribute("href")).toBe("/netzwerk");
    const inert = screen.getByRole("button", { name: "Import" });
    expect(inert.getAttribute("title")).toBe("Bald verfügbar");
    expect(screen.getByRole("link", { name: "Liste anlegen" }).getAttribute("href")).toBe("/listen/erstellen");
  });

  it("says when a section is empty, and has no scope toggle outside the network", () => {
    render(
      <ModeSidebar
        {...props({
          mode: sidebarFor("/ask", { people: 0, companies: 0, legalOrganisations: 0, merges: 0, lists: [] }),
        })}
      />,
    );
    expect(screen.getByText("Noch nichts hier.")).toBeTruthy();
    expect(screen.queryByLabelText("Geltungsbereich")).toBeNull();
  });

  it("marks the active workspace as checked for assistive technology, the others not", async () => {
    const workspaces = [
      { id: "t1", name: "Nordlicht", active: true },
      { id: "t2", name: "Beirat", active: false },
    ];
    render(<ModeSidebar {...props({ workspaces, workspaceName: "Nordlicht" })} />);
    await userEvent.setup().click(screen.getByRole("button", { name: /Nordlicht/ }));
    const checked = (name: string) => screen.getByRole("menuitemradio", { name }).getAttribute("aria-checked");
    expect([checked("Nordlicht"), checked("Beirat"), checked("Team gründen oder beitreten")]).toEqual([
      "true",
      "false",
      "false",
    ]);
  });

  it("is out of reach while collapsed", () => {
    const { container } = render(<ModeSidebar {...props({ collapsed: true })} />);
    const aside = container.querySelector("aside")!;
    expect(aside.getAttribute("aria-hidden")).toBe("true");
    expect(aside.hasAttribute("inert")).toBe(true);
  });

  it("shows a shared list's lock with its label", () => {
    const sections = networkSections({
      people: 1,
      companies: 1,
      legalOrganisations: 1,
      merges: 1,
      lists: [
        {
          id: "55555555-0000-4000-8000-000000000001",
          name: "Kunden DACH",
          description: null,
          kind: "dynamic",
          subjectType: "company",
          size: 8,
          isPinned: true,
          pinPosition: 1,
          teamVisible: true,
          updatedAt: new Date(),
          isMine: true,
          homeAccountId: "55555555-0000-4000-8000-000000000000",
          sharedTeams: [],
          sharedWith: [],
          can: {
            edit: true,
            delete: true,
            share: true,
            addMembers: false,
            removeMembers: false,
            changeStages: true,
            freeze: true,
          },
        },
      ],
    });
    render(<ModeSidebar {...props({ mode: { sections, scopeToggle: true } })} />);
    expect(screen.getByRole("img", { name: "Für das Team freigegeben" })).toBeTruthy();
  });
});
