import type { ReactNode } from "react";
import { m } from "../../messages";
import { Dropdown, type DropdownOption, type IconComponent, LogoMark, PlainAvatar } from "../../ui";
import styles from "./ModeRail.module.css";

export interface RailItem {
  key: string;
  label: string;
  icon: IconComponent;
  badge?: number;
  active?: boolean;
  onClick: () => void;
  /** Extra attributes such as aria-expanded for buttons that show or hide something. */
  controls?: string;
}

export interface RailUser {
  name: string;
  email: string;
  image?: string | null;
}

export interface RailUserMenu {
  options: DropdownOption[];
  onSelect: (value: string) => void;
}

export type ModeRailProps = {
  items: RailItem[];
  bottomItems: RailItem[];
  /** Absent until the session is known; the avatar and its menu wait for it. */
  user?: RailUser;
  userMenu: RailUserMenu;
};

export function ModeRail({ items, bottomItems, user, userMenu }: ModeRailProps) {
  return (
    <nav className={styles.rail} aria-label={m.shell_rail_label()}>
      <span className={styles.logo}>
        <LogoMark size={38} />
      </span>
      {items.map((item) => (
        <RailButton key={item.key} item={item} />
      ))}
      <span className={styles.spacer} />
      {bottomItems.map((item) => (
        <RailButton key={item.key} item={item} />
      ))}
      {user && (
        <Dropdown
          trigger={
            <button type="button" className={styles.avatar} aria-label={user.name} title={user.name}>
              <PlainAvatar name={user.name} src={user.image} size={32} />
            </button>
          }
          label={user.email || user.name}
          labelAsWritten
          options={userMenu.options}
          onChange={userMenu.onSelect}
          side="right"
          align="end"
        />
      )}
    </nav>
  );
}

function RailButton({ item }: { item: RailItem }): ReactNode {
  const Icon = item.icon;
  return (
    <button
      type="button"
      className={[styles.mode, item.active && styles.active].filter(Boolean).join(" ")}
      onClick={item.onClick}
      aria-label={item.label}
      aria-current={item.active ? "page" : undefined}
      aria-controls={item.controls}
      title={item.label}
    >
      <Icon size={19} />
      {item.badge !== undefined && item.badge > 0 && <span className={styles.badge}>{item.badge}</span>}
    </button>
  );
}
