import type { ConversationRow } from "@pylo/contract";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { apiQueryUtils } from "../../../api";
import { currentLocale, m } from "../../../messages";
import { Button, IconCalendar, IconMail } from "../../../ui";
import { bubbleText, CONVERSATION_PAGE, conversationItems, interactionLabel, isBubble } from "./activityModel";
import styles from "./activity.module.css";

const localeTag = () => (currentLocale() === "en" ? "en-GB" : "de-DE");
const dayLine = (date: Date) =>
  new Intl.DateTimeFormat(localeTag(), { weekday: "short", day: "2-digit", month: "short", year: "numeric" }).format(
    date,
  );
const clock = (date: Date) => new Intl.DateTimeFormat(localeTag(), { hour: "2-digit", minute: "2-digit" }).format(date);

function Bubble({ row }: { row: ConversationRow }) {
  const outbound = row.direction === "outbound";
  const { text, fallback } = bubbleText(row);
  return (
    <div className={outbound ? styles.outbound : styles.inbound}>
      <div className={styles.bubble}>
        <span className={fallback ? styles.fallbackText : undefined}>
          {row.kind === "email" && (
            <IconMail size={14} role="img" aria-label={m.person_conversation_email()} className={styles.mailIcon} />
          )}
          {text}
        </span>
        <span className={styles.time}>{clock(row.occurredAt)}</span>
      </div>
    </div>
  );
}

/**
 * The user's e-mails, messages and meetings with the person, oldest at the top. Older rows come
 * by asking again from the start for 50 more, so the rows on screen never go stale.
 */
export function ConversationView({ personId }: { personId: string }) {
  const [pages, setPages] = useState(1);
  const conversation = useQuery({
    ...apiQueryUtils.people.conversation.queryOptions({
      input: { personId, limit: CONVERSATION_PAGE * pages, offset: 0 },
    }),
    placeholderData: keepPreviousData,
  });
  if (conversation.isPending) return <p className={styles.muted}>{m.page_loading()}</p>;
  const rows = conversation.data?.rows ?? [];
  if (rows.length === 0) {
    return (
      <div className={styles.conversationEmpty}>
        <strong>{m.profile_no_interactions()}</strong>
        <p className={styles.muted}>{m.profile_no_interactions_hint()}</p>
      </div>
    );
  }
  return (
    <div className={styles.conversation}>
      {rows.length < (conversation.data?.total ?? 0) && (
        <Button
          variant="ghost"
          size="sm"
          className={styles.older}
          loading={conversation.isFetching}
          onClick={() => setPages((n) => n + 1)}
        >
          {m.person_conversation_older()}
        </Button>
      )}
      <ol className={styles.conversationRows}>
        {conversationItems(rows).map((item) =>
          item.type === "day" ? (
            <li key={item.key} role="separator" className={styles.dayLine}>
              {dayLine(item.date)}
            </li>
          ) : (
            <li key={item.key} className={isBubble(item.row) ? undefined : styles.eventLine}>
              {isBubble(item.row) ? (
                <Bubble row={item.row} />
              ) : (
                <>
                  <IconCalendar size={14} aria-hidden="true" />
                  {interactionLabel(item.row)} · {clock(item.row.occurredAt)}
                </>
              )}
            </li>
          ),
        )}
      </ol>
    </div>
  );
}
