import { useEffect, useRef, useState } from "react";
import { m } from "../../messages";
import { AskComposer } from "./AskComposer";
import { AskMessage } from "./AskMessage";
import { initialChatSettings, type ChatSettingKey } from "./chatSettings";
import { useAskChat } from "./useAskChat";
import styles from "./AskPage.module.css";

/** A chat about the network; a demonstration that answers with built-in texts until it is connected. */
export function AskPage() {
  const { messages, pending, send } = useAskChat();
  const [settings, setSettings] = useState(initialChatSettings);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [messages.length, pending]);

  const composer = (
    <AskComposer
      disabled={pending}
      onSend={send}
      settings={settings}
      onSettingChange={(key: ChatSettingKey, value: string) => setSettings((s) => ({ ...s, [key]: value }))}
    />
  );

  if (messages.length === 0) {
    return (
      <div className={`${styles.page} ${styles.empty}`}>
        <h1 className={styles.greeting}>{m.ask_greeting()}</h1>
        {composer}
      </div>
    );
  }
  return (
    <div className={styles.page}>
      <div ref={list} className={styles.list}>
        <div className={styles.separator}>
          <span>{m.ask_today()}</span>
        </div>
        {messages.map((message) => (
          <AskMessage key={message.id} message={message} />
        ))}
        {pending && <p className={styles.thinking}>{m.ask_thinking()}</p>}
      </div>
      {composer}
    </div>
  );
}
