import { m } from "../../messages";

export type ChatSettingKey = "model" | "environment" | "mode" | "effort";

export interface ChatSettingOption {
  value: string;
  label: () => string;
}

export interface ChatSetting {
  label: () => string;
  options: readonly ChatSettingOption[];
  initial: string;
}

// The four menus under the composer. They change nothing in the answers yet; they show what the
// connected chat will offer.
export const CHAT_SETTINGS: Record<ChatSettingKey, ChatSetting> = {
  model: {
    label: m.ask_model_label,
    options: [
      { value: "auto", label: m.ask_model_auto },
      { value: "schnell", label: m.ask_model_schnell },
      { value: "gruendlich", label: m.ask_model_gruendlich },
    ],
    initial: "auto",
  },
  environment: {
    label: m.ask_environment_label,
    options: [
      { value: "lokal", label: m.ask_environment_lokal },
      { value: "cloud", label: m.ask_environment_cloud },
    ],
    initial: "lokal",
  },
  mode: {
    label: m.ask_mode_label,
    options: [
      { value: "agent", label: m.ask_mode_agent },
      { value: "chat", label: m.ask_mode_chat },
    ],
    initial: "agent",
  },
  effort: {
    label: m.ask_effort_label,
    options: [
      { value: "niedrig", label: m.ask_effort_niedrig },
      { value: "mittel", label: m.ask_effort_mittel },
      { value: "hoch", label: m.ask_effort_hoch },
    ],
    initial: "hoch",
  },
};

export type ChatSettingValues = Record<ChatSettingKey, string>;

export const initialChatSettings = (): ChatSettingValues => ({
  model: CHAT_SETTINGS.model.initial,
  environment: CHAT_SETTINGS.environment.initial,
  mode: CHAT_SETTINGS.mode.initial,
  effort: CHAT_SETTINGS.effort.initial,
});

/** The label of a menu's value; a value the menu does not offer shows as it is. */
export function chatSettingLabel(key: ChatSettingKey, value: string): string {
  return CHAT_SETTINGS[key].options.find((o) => o.value === value)?.label() ?? value;
}
