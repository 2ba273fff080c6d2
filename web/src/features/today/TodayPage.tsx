import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { apiQueryUtils } from "../../api";
import type { HeuteOverview } from "@pylo/contract";
import { currentLocale, m } from "../../messages";
import {
  Badge,
  Card,
  IconCalendar,
  type IconComponent,
  IconGift,
  IconSparkles,
  IconTrendDown,
  IconUsers,
  PlainAvatar,
  ScoreRing,
  toneStyles as tones,
} from "../../ui";
import { InteractionsChart } from "./InteractionsChart";
import { birthdayDate, birthdayPill, headerDate, lastContactLabel, type TodayLocale } from "./todayFormat";
import styles from "./TodayPage.module.css";

/** The daily digest: counters, the overview text, the week's interactions, cooling relationships, birthdays. */
export function TodayPage() {
  const locale: TodayLocale = currentLocale() === "en" ? "en" : "de";
  const overview = useQuery(apiQueryUtils.heute.overview.queryOptions({ input: { locale } }));

  if (overview.isPending) {
    return (
      <div className={styles.page}>
        <Header />
        <p className={styles.loading}>{m.page_loading()}</p>
      </div>
    );
  }
  if (overview.isError || !overview.data) {
    return (
      <div className={styles.page}>
        <Header withLead={false} />
        <Card>
          <p className={styles.error}>{m.today_error()}</p>
        </Card>
      </div>
    );
  }
  const data = overview.data;
  return (
    <div className={styles.page}>
      <Header date={headerDate(data.generatedAt, locale)} />
      <section className={styles.stats} aria-label={m.today_stats_label()}>
        <StatTile label={m.today_stat_contacts()} value={data.stats.contactsThisWeek} icon={IconUsers} tone="blue" />
        <StatTile label={m.today_stat_cooling()} value={data.stats.coolingCount} icon={IconTrendDown} tone="orange" />
        <StatTile
          label={m.today_stat_birthdays()}
          value={data.stats.upcomingBirthdayCount}
          icon={IconGift}
          tone="teal"
        />
      </section>
      <div className={styles.cards}>
        <DailyOverviewCard text={data.dailyOverview.text} locale={locale} />
        <Card title={m.today_chart_title()} className={styles.wide}>
          <InteractionsChart data={data.contactsByDay} />
        </Card>
        <CoolingCard data={data} locale={locale} />
        <BirthdaysCard data={data} locale={locale} />
      </div>
    </div>
  );
}

function Header({ withLead = true, date }: { withLead?: boolean; date?: string }) {
  return (
    <header className={styles.header}>
      <h1 className={styles.title}>{m.today_title()}</h1>
      {withLead && (
        <p className={styles.lead}>
          {m.today_lead()}
          {date && ` · ${date}`}
        </p>
      )}
    </header>
  );
}

type Tone = "blue" | "orange" | "teal";

function StatTile({
  label,
  value,
  icon: Icon,
  tone,
}: {
  label: string;
  value: number;
  icon: IconComponent;
  tone: Tone;
}) {
  return (
    <div className={styles.stat}>
      <div className={styles.statText}>
        <div className={styles.statLabel}>{label}</div>
        {/* Counters are plain numbers, without digit grouping. */}
        <div className={styles.statValue}>{String(value)}</div>
      </div>
      <span className={`${styles.statIcon} ${tones[tone]}`} aria-hidden="true">
        <Icon size={18} />
      </span>
    </div>
  );
}

function DailyOverviewCard({ text, locale }: { text: string; locale: TodayLocale }) {
  return (
    <div className={styles.wide} data-locale={locale}>
      <Card
        title={m.today_overview_title()}
        action={
          <span className={styles.pill}>
            <IconSparkles size={13} />
            {m.today_overview_pill()}
          </span>
        }
      >
        {/* The server's text is shown as text, never as markup. */}
        <p className={styles.overviewText}>{text}</p>
        <p className={styles.footnote}>{m.today_overview_footnote()}</p>
      </Card>
    </div>
  );
}

function PersonRow({
  id,
  name,
  imageUrl,
  below,
  end,
}: {
  id: string;
  name: string;
  imageUrl: string | null;
  below: string;
  end: ReactNode;
}) {
  return (
    <li>
      <Link to="/personen/$personId" params={{ personId: id }} className={styles.row}>
        <PlainAvatar name={name} src={imageUrl} size={40} />
        <span className={styles.rowText}>
          <span className={styles.rowName}>{name}</span>
          <span className={styles.rowBelow}>{below}</span>
        </span>
        <span className={styles.rowEnd}>{end}</span>
      </Link>
    </li>
  );
}

function CoolingCard({ data, locale }: { data: HeuteOverview; locale: TodayLocale }) {
  return (
    <Card
      title={m.today_cooling_title()}
      action={
        <span className={styles.hint}>
          {m.today_cooling_hint({ n: data.coolingAfterDays, days: String(data.coolingAfterDays) })}
        </span>
      }
    >
      {data.cooling.length === 0 ? (
        <p className={styles.empty}>{m.today_cooling_empty()}</p>
      ) : (
        <ul className={styles.rows}>
          {data.cooling.map((person) => (
            <PersonRow
              key={person.id}
              id={person.id}
              name={person.displayName}
              imageUrl={person.imageUrl}
              below={lastContactLabel(person.lastInteractionAt, person.daysSinceContact, locale)}
              end={<ScoreRing score={person.score} size={28} showLabel={false} />}
            />
          ))}
        </ul>
      )}
    </Card>
  );
}

function BirthdaysCard({ data, locale }: { data: HeuteOverview; locale: TodayLocale }) {
  return (
    <Card
      title={
        <span className={styles.titleWithIcon}>
          <IconCalendar size={16} />
          {m.today_birthdays_title()}
        </span>
      }
      action={
        <span className={styles.hint}>
          {m.today_birthdays_hint({ n: data.birthdayWindowDays, days: String(data.birthdayWindowDays) })}
        </span>
      }
    >
      {data.upcomingBirthdays.length === 0 ? (
        <p className={styles.empty}>{m.today_birthdays_empty()}</p>
      ) : (
        <ul className={styles.rows}>
          {data.upcomingBirthdays.map((person) => (
            <PersonRow
              key={person.id}
              id={person.id}
              name={person.displayName}
              imageUrl={person.imageUrl}
              below={birthdayDate(person.nextBirthday, locale)}
              end={<Badge tone="teal">{birthdayPill(person.inDays)}</Badge>}
            />
          ))}
        </ul>
      )}
    </Card>
  );
}
