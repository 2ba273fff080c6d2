import { useQuery } from "@tanstack/react-query";
import { Link, Outlet, useLocation, useNavigate } from "@tanstack/react-router";
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { ACCOUNT_KEY, errorText } from "../../api";
import { apiQueryUtils, authClient } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { uiStore } from "../../kits/uiStore";
import { useSignOut } from "../../auth/signOut";
import { m } from "../../messages";
import { platformStorage } from "../../platform";
import { IconDownload, IconLogOut, IconPanelLeft, IconSliders, IconUsers } from "../../ui";
import { CommandPalette } from "./CommandPalette";
import { ModeRail, type RailItem } from "./ModeRail";
import { ModeSidebar, type RenderLink } from "./ModeSidebar";
import { activeEntryKey, modes, sidebarFor } from "./navigation";
import type { PaletteEntry } from "./palette";
import {
  getStoredScope,
  getStoredTeam,
  resolveScopeChoice,
  setStoredScope,
  setStoredTeam,
  type Scope,
} from "../../kits/scope";
import { SyncDock } from "./SyncDock";
import { useMediaQuery } from "../../kits/useMediaQuery";
import { LIVE_STALE_MS } from "../../kits/liveFigures";
import { useShellLive } from "./useShellLive";
import { useShellShortcuts } from "./useShellShortcuts";
import styles from "./AppShell.module.css";

/** At this width and below the sidebar lies over the page and closes after each navigation. */
const NARROW = "(max-width: 800px)";

// Paths come from our own tables and from record ids; the router's typed paths cannot name them.
type AnyPath = "/";
const asPath = (path: string) => path as AnyPath;

const renderLink: RenderLink = ({ to, className, active, children, label }) => (
  <Link
    to={asPath(to)}
    // The router marks a link current for every path below it too; only the exact screen is current.
    activeOptions={{ exact: true, includeSearch: false }}
    className={className}
    aria-current={active ? "page" : undefined}
    aria-label={label}
    title={label}
  >
    {children}
  </Link>
);

/** The signed-in frame: mode rail, the mode's sidebar, the current screen, sync dock and palette. */
export function AppShell() {
  const pathname = useLocation({ select: (location) => location.pathname });
  const search = useLocation({ select: (location) => location.search }) as Record<string, unknown>;
  const navigate = useNavigate();
  const sidebarOpen = uiStore((s) => s.sidebarOpen);
  const toggleSidebar = uiStore((s) => s.toggleSidebar);
  const setSidebarOpen = uiStore((s) => s.setSidebarOpen);
  const narrow = useMediaQuery(NARROW);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const session = authClient.useSession();
  const signOut = useSignOut();
  const mainRef = useRef<HTMLElement>(null);
  // Whether the main area is scrolled, noted as it scrolls: asking it during a navigation would lay
  // the new page out in the middle of its commit.
  const mainScrolled = useRef(false);

  const accounts = useQuery({ ...apiQueryUtils.team.myAccounts.queryOptions({ input: {} }), staleTime: LIVE_STALE_MS });
  const choice = resolveScopeChoice({
    searchScope: search.scope,
    searchTeamAccountId: search.teamAccountId,
    storedScope: getStoredScope(),
    storedTeam: getStoredTeam(),
    accounts: accounts.data,
  });
  const live = useShellLive(choice.input);
  const sidebar = sidebarFor(pathname, live);
  const teams = (accounts.data ?? []).filter((a) => a.kind === "team");

  // A narrow window starts with the sidebar closed and closes it again after every navigation.
  useLayoutEffect(() => {
    if (narrow) setSidebarOpen(false);
  }, [narrow, pathname, setSidebarOpen]);

  useLayoutEffect(() => {
    if (!mainScrolled.current) return;
    mainScrolled.current = false;
    mainRef.current?.scrollTo({ top: 0 });
  }, [pathname]);

  const togglePalette = useCallback(() => setPaletteOpen((open) => !open), []);
  useShellShortcuts({ togglePalette, toggleSidebar });

  const go = (to: string) => void navigate({ to: asPath(to) });

  const changeScope = async (next: Scope) => {
    if (next === "team" && choice.noTeam) {
      const yes = await confirm({
        title: m.shell_no_team_title(),
        description: m.shell_no_team_description(),
        confirmLabel: m.shell_no_team_confirm(),
        icon: <IconUsers size={18} />,
      });
      if (yes) go("/team-start");
      return;
    }
    setStoredScope(next);
    void navigate({
      to: asPath(pathname),
      search: ((previous: Record<string, unknown>) => ({ ...previous, scope: next })) as never,
    });
  };

  // A new workspace changes every answer: start the page afresh under the new account header.
  const selectWorkspace = (accountId: string) => {
    setStoredTeam(accountId);
    platformStorage.set(ACCOUNT_KEY, accountId);
    window.location.reload();
  };

  const choosePaletteEntry = (entry: PaletteEntry) => {
    if (entry.to) go(entry.to);
  };

  const selectUserMenu = (value: string) => {
    if (value === "settings") go("/settings/konten");
    else if (value === "team") go("/settings/team");
    else if (value === "sign-out") {
      signOut().catch((error: unknown) => {
        toast.error(errorText(error, m.shell_sign_out_failed()));
      });
    }
  };

  const railItems: RailItem[] = modes().map((mode) => ({
    key: mode.key,
    label: mode.label,
    icon: mode.icon,
    badge: mode.badge,
    active: sidebar.mode === mode.key,
    onClick: () => go(mode.to),
  }));
  const railBottom: RailItem[] = sidebarOpen
    ? []
    : [
        {
          key: "expand",
          label: m.shell_sidebar_expand(),
          icon: IconPanelLeft,
          onClick: () => setSidebarOpen(true),
          controls: "pylo-sidebar",
        },
      ];
  const user = session.data?.user;
  // The dock sits at the foot of the open sidebar; with the sidebar closed it floats at the page's
  // foot, and the page ends above it.
  const dock = <SyncDock />;

  return (
    <div className={[styles.shell, narrow && styles.narrow].filter(Boolean).join(" ")}>
      <ModeRail
        items={railItems}
        bottomItems={railBottom}
        user={user ? { name: user.name, email: user.email, image: user.image } : undefined}
        userMenu={{
          options: [
            { value: "settings", label: m.shell_user_settings(), icon: <IconSliders size={16} /> },
            { value: "team", label: m.shell_user_team(), icon: <IconUsers size={16} /> },
            { value: "download", label: m.shell_user_download(), icon: <IconDownload size={16} />, soon: true },
            { value: "sign-out", label: m.auth_sign_out(), icon: <IconLogOut size={16} /> },
          ],
          onSelect: selectUserMenu,
        }}
      />
      <ModeSidebar
        mode={sidebar}
        activeItemKey={activeEntryKey(sidebar.sections, pathname)}
        workspaceName={teams.find((t) => t.active)?.name}
        collapsed={!sidebarOpen}
        scope={choice.scope}
        onScopeChange={(next) => void changeScope(next)}
        onCollapse={toggleSidebar}
        onSearchOpen={() => setPaletteOpen(true)}
        renderLink={renderLink}
        workspaces={teams.map((t) => ({ id: t.accountId, name: t.name, active: t.active }))}
        onWorkspaceSelect={selectWorkspace}
        onCreateTeam={() => go("/team-start")}
        footer={sidebarOpen ? dock : undefined}
      />
      {narrow && sidebarOpen && (
        <div className={styles.backdrop} onClick={() => setSidebarOpen(false)} aria-hidden="true" />
      )}
      <main
        ref={mainRef}
        className={styles.main}
        onScroll={(event) => (mainScrolled.current = event.currentTarget.scrollTop > 0)}
      >
        <div key={pathname} className={styles.screen}>
          <Outlet />
        </div>
        {!sidebarOpen && dock}
      </main>
      <CommandPalette
        open={paletteOpen}
        onOpenChange={setPaletteOpen}
        onSelect={choosePaletteEntry}
        lists={live.lists ?? undefined}
        scope={choice.input}
      />
    </div>
  );
}
