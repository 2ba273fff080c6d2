import type { ReactNode } from "react";
import { Dropdown, IconChevronDown } from "../../ui";
import { CHAT_SETTINGS, chatSettingLabel, type ChatSettingKey } from "./chatSettings";
import styles from "./AskPage.module.css";

/** One chat setting as a menu; its trigger shows the current value. */
export function ChatSettingMenu({
  setting,
  value,
  onChange,
  icon,
  look,
}: {
  setting: ChatSettingKey;
  value: string;
  onChange: (value: string) => void;
  icon: ReactNode;
  /** "pill" for the model inside the composer, "small" for the row under it. */
  look: "pill" | "small";
}) {
  const { label, options } = CHAT_SETTINGS[setting];
  return (
    <Dropdown
      label={label()}
      value={value}
      onChange={onChange}
      align="start"
      options={options.map((o) => ({ value: o.value, label: o.label() }))}
      trigger={
        <button type="button" className={look === "pill" ? styles.pill : styles.setting} title={label()}>
          {icon}
          <span>{chatSettingLabel(setting, value)}</span>
          {look === "small" && <IconChevronDown size={12} />}
        </button>
      }
    />
  );
}
