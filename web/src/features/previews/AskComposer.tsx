import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { m } from "../../messages";
import { IconBolt, type IconComponent, IconMonitor, IconSend, IconSliders, IconSparkles } from "../../ui";
import { ChatSettingMenu } from "./ChatSettingMenu";
import type { ChatSettingKey, ChatSettingValues } from "./chatSettings";
import styles from "./AskPage.module.css";

const MAX_HEIGHT_PX = 200;

const UNDER_THE_CARD: readonly { setting: ChatSettingKey; Icon: IconComponent }[] = [
  { setting: "environment", Icon: IconMonitor },
  { setting: "mode", Icon: IconSparkles },
  { setting: "effort", Icon: IconSliders },
];

/** Grows the text area with its content up to the maximum; an empty one is one line again. */
function fitHeight(area: HTMLTextAreaElement | null) {
  if (!area) return;
  area.style.height = "auto";
  area.style.height = `${Math.min(area.scrollHeight, MAX_HEIGHT_PX)}px`;
}

export function AskComposer({
  disabled,
  onSend,
  settings,
  onSettingChange,
}: {
  disabled: boolean;
  /** Answers whether the text was sent. */
  onSend: (text: string) => boolean;
  settings: ChatSettingValues;
  onSettingChange: (key: ChatSettingKey, value: string) => void;
}) {
  const [text, setText] = useState("");
  const area = useRef<HTMLTextAreaElement>(null);

  // Focus on arrival, and back in the field once the answer is there (disabling took it away).
  useEffect(() => {
    if (!disabled) area.current?.focus();
  }, [disabled]);

  useEffect(() => fitHeight(area.current), [text]);

  const submit = () => {
    if (onSend(text)) setText("");
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    submit();
  };

  return (
    <div className={styles.composer}>
      <div className={styles.composerCard}>
        <textarea
          ref={area}
          className={styles.input}
          rows={1}
          value={text}
          disabled={disabled}
          placeholder={m.ask_placeholder()}
          aria-label={m.ask_message_label()}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <div className={styles.composerRow}>
          <ChatSettingMenu
            setting="model"
            look="pill"
            icon={<IconBolt size={13} />}
            value={settings.model}
            onChange={(value) => onSettingChange("model", value)}
          />
          <button
            type="button"
            className={styles.send}
            aria-label={m.ask_send()}
            title={m.ask_send()}
            disabled={disabled || text.trim() === ""}
            onClick={submit}
          >
            <IconSend size={16} />
          </button>
        </div>
      </div>
      <div className={styles.settings}>
        {UNDER_THE_CARD.map(({ setting, Icon }) => (
          <ChatSettingMenu
            key={setting}
            setting={setting}
            look="small"
            icon={<Icon size={13} />}
            value={settings[setting]}
            onChange={(value) => onSettingChange(setting, value)}
          />
        ))}
      </div>
    </div>
  );
}
