import * as Menu from "@radix-ui/react-dropdown-menu";
import type { ReactElement, ReactNode } from "react";
import { m } from "../messages";
import { IconCheck } from "./icons";
import styles from "./Dropdown.module.css";

export type DropdownOption = {
  value: string;
  label: ReactNode;
  icon?: ReactNode;
  /** Shown but disabled, with the tag "bald". */
  soon?: boolean;
};

export type DropdownProps = {
  /** The caller's trigger element; it must accept a ref and event handlers (a button). */
  trigger: ReactElement;
  options: readonly DropdownOption[];
  value?: string;
  onChange: (value: string) => void;
  label?: ReactNode;
  /** The heading as written (an e-mail address), instead of the small upper-case heading. */
  labelAsWritten?: boolean;
  align?: "start" | "center" | "end";
  side?: "top" | "right" | "bottom" | "left";
  /** Open on mount (a caller that mounts the menu when its trigger is pressed). */
  defaultOpen?: boolean;
};

export function Dropdown({
  trigger,
  options,
  value,
  onChange,
  label,
  labelAsWritten = false,
  align = "start",
  side = "bottom",
  defaultOpen,
}: DropdownProps) {
  return (
    <Menu.Root defaultOpen={defaultOpen}>
      <Menu.Trigger asChild>{trigger}</Menu.Trigger>
      <Menu.Portal>
        <Menu.Content className={styles.menu} align={align} side={side} sideOffset={6} collisionPadding={8}>
          {label != null && (
            <Menu.Label className={labelAsWritten ? `${styles.label} ${styles.asWritten}` : styles.label}>
              {label}
            </Menu.Label>
          )}
          <Menu.RadioGroup value={value ?? ""} onValueChange={onChange}>
            {options.map((option) => (
              <Menu.RadioItem key={option.value} value={option.value} disabled={option.soon} className={styles.item}>
                {option.icon != null && <span className={styles.icon}>{option.icon}</span>}
                <span className={styles.text}>{option.label}</span>
                {option.soon && <span className={styles.soon}>{m.ui_dropdown_soon()}</span>}
                <Menu.ItemIndicator className={styles.check}>
                  <IconCheck size={13} />
                </Menu.ItemIndicator>
              </Menu.RadioItem>
            ))}
          </Menu.RadioGroup>
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
