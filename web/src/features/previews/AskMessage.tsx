import { useState } from "react";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { IconChevronRight, IconCopy, IconRefresh, IconThumbsDown, IconThumbsUp, type IconComponent } from "../../ui";
import type { ChatMessage } from "./useAskChat";
import styles from "./AskPage.module.css";

export function AskMessage({ message }: { message: ChatMessage }) {
  if (message.role === "user") return <div className={styles.userBubble}>{message.content}</div>;
  return <AssistantMessage message={message} />;
}

function AssistantMessage({ message }: { message: Extract<ChatMessage, { role: "assistant" }> }) {
  const [thoughtOpen, setThoughtOpen] = useState(false);
  // Written from the click itself: the webview grants the clipboard only to a user's gesture.
  const copy = () => {
    navigator.clipboard.writeText(message.content).catch(() => toast.error(m.ask_copy_failed()));
  };
  return (
    <div className={styles.assistant}>
      <button
        type="button"
        className={styles.thoughtToggle}
        aria-expanded={thoughtOpen}
        onClick={() => setThoughtOpen((open) => !open)}
      >
        {m.ask_thought_for({ seconds: String(message.thoughtSeconds) })}
        <IconChevronRight size={13} className={thoughtOpen ? styles.chevronOpen : styles.chevron} />
      </button>
      {thoughtOpen && <p className={styles.thought}>{message.thought}</p>}
      <p className={styles.answer}>{message.content}</p>
      <div className={styles.actions}>
        <ActionButton label={m.ask_copy()} icon={IconCopy} onClick={copy} />
        <ActionButton label={m.ask_good()} icon={IconThumbsUp} />
        <ActionButton label={m.ask_bad()} icon={IconThumbsDown} />
        <ActionButton label={m.ask_regenerate()} icon={IconRefresh} />
      </div>
    </div>
  );
}

function ActionButton({ label, icon: Icon, onClick }: { label: string; icon: IconComponent; onClick?: () => void }) {
  return (
    <button type="button" className={styles.action} aria-label={label} title={label} onClick={onClick}>
      <Icon size={14} />
    </button>
  );
}
