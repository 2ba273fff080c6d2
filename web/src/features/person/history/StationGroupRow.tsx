import { Link } from "@tanstack/react-router";
import { toast } from "../../../kits/feedback/toast";
import { m } from "../../../messages";
import { Badge, IconClose } from "../../../ui";
import { InlineEdit, useProfileEditable } from "../../../kits/profile";
import styles from "./history.module.css";
import { displayDate, editableDate, initialOf, isStationDate, type Station, type StationGroup } from "./stationRules";
import type { EditStation } from "./useStationEdits";

interface Props {
  group: StationGroup;
  /** Draws the line down to the next group. */
  joined: boolean;
  edit: EditStation;
  remove: (factId: string) => void;
}

/** One company of the timeline: its tile, its name and the stations held there. */
export function StationGroupRow({ group, joined, edit, remove }: Props) {
  const rename = (name: string | null) => {
    if (name) for (const station of group.stations) edit(station, "company", name);
  };
  return (
    <div className={styles.group}>
      <div className={styles.rail} aria-hidden>
        <span className={styles.tile}>{initialOf(group.name)}</span>
        {joined && <span className={styles.line} />}
      </div>
      <div className={styles.body}>
        {group.companyLocalId ? (
          <Link className={styles.companyLink} to="/companies/$companyId" params={{ companyId: group.companyLocalId }}>
            {group.name}
          </Link>
        ) : (
          <InlineEdit
            className={styles.company}
            value={group.name}
            placeholder={m.history_company_placeholder()}
            onSave={rename}
          />
        )}
        {group.stations.map((station, i) => (
          <StationLine
            key={station.id}
            station={station}
            company={group.name}
            first={i === 0}
            edit={edit}
            remove={remove}
          />
        ))}
      </div>
    </div>
  );
}

const CurrentBadge = () => (
  <Badge tone="green" className={styles.current}>
    {m.history_current()}
  </Badge>
);

/** Dates as a reader wants them: months by name, a current station's end as the chip alone. */
function ReadOnlyDates({ station }: { station: Station }) {
  return (
    <span className={styles.dates}>
      <span className={styles.date}>{station.since ? displayDate(station.since) : "—"}</span>
      <span aria-hidden>–</span>
      {station.current ? (
        <CurrentBadge />
      ) : (
        <span className={styles.date}>{station.until ? displayDate(station.until) : "—"}</span>
      )}
    </span>
  );
}

function StationLine(props: {
  station: Station;
  company: string;
  first: boolean;
  edit: EditStation;
  remove: (factId: string) => void;
}) {
  const { station, edit } = props;
  const editable = useProfileEditable();
  // A date the server would refuse is not sent; the toast says the form it takes.
  const saveDate = (field: "from" | "to") => (value: string | null) => {
    if (value === null || isStationDate(value)) edit(station, field, value);
    else toast.error(m.history_error_date());
  };
  return (
    <div className={styles.station}>
      <span className={[styles.dot, props.first && styles.dotFirst].filter(Boolean).join(" ")} aria-hidden />
      <div className={styles.details}>
        <InlineEdit
          value={station.role}
          placeholder={m.history_role_placeholder()}
          onSave={(value) => edit(station, "role", value)}
        />
        {editable ? (
          <span className={styles.dates} title={m.history_dates_hint()}>
            <InlineEdit
              className={styles.date}
              value={editableDate(station.since) ?? (station.since ? displayDate(station.since) : "")}
              placeholder={m.history_from_placeholder()}
              label={m.history_form_from()}
              onSave={saveDate("from")}
            />
            <span aria-hidden>–</span>
            <InlineEdit
              className={styles.date}
              value={station.current ? "" : (editableDate(station.until) ?? "")}
              placeholder={m.history_until_placeholder()}
              label={m.history_form_until()}
              onSave={saveDate("to")}
            />
            {station.current && <CurrentBadge />}
          </span>
        ) : (
          <ReadOnlyDates station={station} />
        )}
        <InlineEdit
          multiline
          value={station.description}
          placeholder={m.history_description_placeholder()}
          onSave={(value) => edit(station, "description", value)}
        />
      </div>
      {editable && (
        <button
          type="button"
          className={styles.remove}
          aria-label={m.history_remove({ label: props.company })}
          onClick={() => props.remove(station.id)}
        >
          <IconClose size={14} />
        </button>
      )}
    </div>
  );
}
