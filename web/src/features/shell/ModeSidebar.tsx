import * as ToggleGroup from "@radix-ui/react-toggle-group";
import type { ReactNode } from "react";
import { m } from "../../messages";
import { Dropdown, IconChevronDown, IconLock, IconPanelLeft, IconSearch, IconUnlock, LogoMark } from "../../ui";
import type { SidebarEntry, SidebarSectionData } from "./navigation";
import { paletteShortcut } from "./palette";
import type { Scope } from "../../kits/scope";
import entryStyles from "./entry.module.css";
import styles from "./ModeSidebar.module.css";

export interface SidebarMode {
  sections: SidebarSectionData[];
  scopeToggle: boolean;
}

export interface Workspace {
  id: string;
  name: string;
  active: boolean;
}

/** Draws a link to `to` around `children`; the shell passes the router's link. */
export type RenderLink = (props: {
  to: string;
  className: string;
  active?: boolean;
  children: ReactNode;
  label?: string;
}) => ReactNode;

const CREATE_TEAM = "__create-team";

export type ModeSidebarProps = {
  mode: SidebarMode;
  /** "section/entry" of the highlighted entry. */
  activeItemKey?: string;
  workspaceName?: string;
  collapsed: boolean;
  scope?: Scope;
  onScopeChange: (scope: Scope) => void;
  onCollapse: () => void;
  onSearchOpen: () => void;
  renderLink: RenderLink;
  workspaces: Workspace[];
  onWorkspaceSelect: (accountId: string) => void;
  onCreateTeam: () => void;
  /** Kept at the sidebar's foot, below the scrolling entries (the sync dock). */
  footer?: ReactNode;
};

export function ModeSidebar({
  mode,
  activeItemKey,
  workspaceName = "Pylo",
  collapsed,
  scope = "mein",
  onScopeChange,
  onCollapse,
  onSearchOpen,
  renderLink,
  workspaces,
  onWorkspaceSelect,
  onCreateTeam,
  footer,
}: ModeSidebarProps) {
  const workspaceOptions = [
    ...workspaces.map((w) => ({ value: w.id, label: w.name })),
    { value: CREATE_TEAM, label: m.teamstart_cta() },
  ];
  return (
    <aside
      id="pylo-sidebar"
      className={[styles.sidebar, collapsed && styles.collapsed].filter(Boolean).join(" ")}
      aria-label={m.shell_sidebar_label()}
      aria-hidden={collapsed || undefined}
      inert={collapsed}
    >
      <div className={styles.content}>
        <div className={styles.top}>
          <Dropdown
            trigger={
              <button type="button" className={styles.workspace}>
                <span className={styles.workspaceMark}>
                  <LogoMark size={22} />
                </span>
                <span className={styles.workspaceName}>{workspaceName}</span>
                <IconChevronDown size={13} />
              </button>
            }
            options={workspaceOptions}
            value={workspaces.find((w) => w.active)?.id}
            onChange={(value) => (value === CREATE_TEAM ? onCreateTeam() : onWorkspaceSelect(value))}
          />
          <button
            type="button"
            className={styles.collapse}
            onClick={onCollapse}
            aria-label={m.shell_sidebar_collapse()}
            title={m.shell_sidebar_collapse()}
          >
            <IconPanelLeft size={16} />
          </button>
        </div>
        <button type="button" className={styles.search} onClick={onSearchOpen} aria-label={m.shell_search_open()}>
          <IconSearch size={14} />
          <span className={styles.searchText}>{m.shell_search_placeholder()}</span>
          <kbd className={styles.kbd}>{paletteShortcut(navigator.platform)}</kbd>
        </button>
        {mode.scopeToggle && <ScopeToggle value={scope} onChange={onScopeChange} />}
        <nav className={styles.sections}>
          {mode.sections.map((section, index) => (
            <SidebarSection
              key={section.key}
              section={section}
              first={index === 0}
              activeItemKey={activeItemKey}
              renderLink={renderLink}
            />
          ))}
        </nav>
      </div>
      {footer && <div className={styles.footer}>{footer}</div>}
    </aside>
  );
}

export function ScopeToggle({ value, onChange }: { value: Scope; onChange: (scope: Scope) => void }) {
  return (
    <ToggleGroup.Root
      type="single"
      value={value}
      // Pressing the chosen half reports ""; nothing changes then.
      onValueChange={(next) => {
        if ((next === "mein" || next === "team") && next !== value) onChange(next);
      }}
      aria-label={m.shell_scope_label()}
      className={styles.scope}
    >
      <ToggleGroup.Item value="mein" className={styles.scopeItem}>
        {m.shell_scope_mine()}
      </ToggleGroup.Item>
      <ToggleGroup.Item value="team" className={styles.scopeItem}>
        {m.shell_scope_team()}
      </ToggleGroup.Item>
    </ToggleGroup.Root>
  );
}

export function SidebarSection({
  section,
  first,
  activeItemKey,
  renderLink,
}: {
  section: SidebarSectionData;
  first: boolean;
  activeItemKey?: string;
  renderLink: RenderLink;
}) {
  const ActionIcon = section.actionIcon;
  return (
    <section className={styles.section} aria-label={section.title}>
      {section.title ? (
        <div className={styles.heading}>
          <span className={styles.headingText}>{section.title}</span>
          {section.actionLabel &&
            ActionIcon &&
            (section.actionTo ? (
              renderLink({
                to: section.actionTo,
                className: styles.action,
                label: section.actionLabel,
                children: <ActionIcon size={14} />,
              })
            ) : (
              <button
                type="button"
                className={styles.action}
                aria-label={section.actionLabel}
                title={section.actionLabel}
              >
                <ActionIcon size={14} />
              </button>
            ))}
        </div>
      ) : (
        !first && <hr className={styles.divider} />
      )}
      {section.items.length === 0 ? (
        <p className={styles.empty}>{m.shell_section_empty()}</p>
      ) : (
        <ul className={styles.items}>
          {section.items.map((item) => (
            <li key={item.key}>
              <SidebarItem
                item={item}
                active={activeItemKey === `${section.key}/${item.key}`}
                renderLink={renderLink}
              />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function SidebarItem({
  item,
  active,
  renderLink,
}: {
  item: SidebarEntry;
  active: boolean;
  renderLink: RenderLink;
}) {
  if (item.skeleton) {
    return (
      <div className={styles.skeleton} aria-hidden="true">
        <span className={styles.skeletonDot} />
        <span className={styles.skeletonBar} />
      </div>
    );
  }
  const Icon = item.icon;
  const lockLabel = item.lock === "open" ? m.lists_meta_shared() : m.lists_meta_private();
  const body = (
    <>
      {Icon ? (
        <Icon size={16} className={styles.itemIcon} />
      ) : (
        item.dot && <span className={entryStyles.dot} style={{ background: item.dot }} aria-hidden="true" />
      )}
      <span className={entryStyles.label}>{item.label}</span>
      {item.lock && (
        <span className={styles.lock} role="img" aria-label={lockLabel} title={lockLabel}>
          {item.lock === "open" ? <IconUnlock size={13} /> : <IconLock size={13} />}
        </span>
      )}
      {item.countLoading ? (
        <span className={styles.countLoading} aria-hidden="true" />
      ) : (
        item.count !== undefined && <span className={styles.count}>{item.count}</span>
      )}
      {item.badge !== undefined && item.badge > 0 && <span className={styles.badge}>{item.badge}</span>}
      {item.soon && <span className={styles.soon}>{m.shell_soon_tag()}</span>}
    </>
  );
  const className = [styles.item, active && styles.active].filter(Boolean).join(" ");
  if (item.to) return renderLink({ to: item.to, className, active, children: body });
  return (
    <button type="button" className={className} title={m.shell_soon_tooltip()} aria-disabled="true">
      {body}
    </button>
  );
}
