import { useState } from "react";
import { m } from "../../../messages";
import { Card, IconPlus } from "../../../ui";
import { useProfileEditable } from "../../../kits/profile";
import styles from "./history.module.css";
import { StationForm } from "./StationForm";
import { StationGroupRow } from "./StationGroupRow";
import { groupStations, type Station } from "./stationRules";
import type { StationChanges } from "./useStationChanges";
import { useStationEdits } from "./useStationEdits";

interface Props {
  stations: readonly Station[];
  changes: StationChanges;
}

/** The person's employment history: stations grouped by company, edited in place. */
export function ExperienceCard({ stations, changes }: Props) {
  const [adding, setAdding] = useState(false);
  const edit = useStationEdits(stations, changes.update);
  const groups = groupStations(stations);
  const editable = useProfileEditable();
  return (
    <Card title={m.history_title()}>
      {groups.length === 0 && !adding && <p className={styles.empty}>{m.history_empty()}</p>}
      <div className={styles.timeline}>
        {groups.map((group, i) => (
          <StationGroupRow
            key={`${group.key}:${group.stations[0]!.id}`}
            group={group}
            joined={i < groups.length - 1 || adding}
            edit={edit}
            remove={changes.remove}
          />
        ))}
      </div>
      {adding ? (
        <StationForm
          onSave={(fields) => {
            setAdding(false);
            void changes.add(fields);
          }}
          onCancel={() => setAdding(false)}
        />
      ) : (
        editable && (
          <button type="button" className={styles.addLink} onClick={() => setAdding(true)}>
            <IconPlus size={14} />
            {m.history_add()}
          </button>
        )
      )}
    </Card>
  );
}
