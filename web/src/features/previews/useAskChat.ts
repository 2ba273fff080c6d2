import { useCallback, useEffect, useRef, useState } from "react";
import { m } from "../../messages";

export type ChatMessage =
  | { id: string; role: "user"; content: string }
  | { id: string; role: "assistant"; content: string; thoughtSeconds: number; thought: string };

/** How long the demonstration takes to "think" before it answers. */
export const ANSWER_DELAY_MS = 700;

/** The demonstration's answer to the n-th message sent (n from 1): the two answers take turns. */
export function demoAnswer(n: number): Omit<Extract<ChatMessage, { role: "assistant" }>, "id" | "role"> {
  return {
    content: n % 2 === 1 ? m.ask_demo_answer_first() : m.ask_demo_answer_second(),
    thoughtSeconds: 4 + 3 * n,
    thought: m.ask_demo_thought(),
  };
}

/**
 * The chat's messages and its pending answer. Nothing leaves the page: each message sent gets the
 * next demonstration answer after a short delay; an answer still due when the screen goes is dropped.
 */
export function useAskChat() {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [pending, setPending] = useState(false);
  const sent = useRef(0);
  const timer = useRef<number | undefined>(undefined);

  useEffect(() => () => window.clearTimeout(timer.current), []);

  /** Sends the trimmed text; answers false when nothing was sent (blank text or an answer pending). */
  const send = useCallback(
    (text: string): boolean => {
      const content = text.trim();
      if (!content || pending) return false;
      sent.current += 1;
      const answer = demoAnswer(sent.current);
      setMessages((list) => [...list, { id: crypto.randomUUID(), role: "user", content }]);
      setPending(true);
      timer.current = window.setTimeout(() => {
        setMessages((list) => [...list, { id: crypto.randomUUID(), role: "assistant", ...answer }]);
        setPending(false);
      }, ANSWER_DELAY_MS);
      return true;
    },
    [pending],
  );

  return { messages, pending, send };
}
