import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { StationEditQueue, type SendStationUpdate } from "./stationEditQueue";
import { withField, type Station, type StationField } from "./stationRules";

/** Edits of the shown stations, one field at a time, sent in order per station. */
export function useStationEdits(stations: readonly Station[], update: SendStationUpdate) {
  const shown = useRef(stations);
  const send = useRef(update);
  useLayoutEffect(() => {
    shown.current = stations;
    send.current = update;
  });
  const [queue] = useState(
    () =>
      new StationEditQueue(
        (input) => send.current(input),
        (id) => shown.current.find((s) => s.id === id),
      ),
  );
  return useCallback(
    (station: Station, field: StationField, value: string | null) =>
      void queue.edit(station.id, (fields) => withField(fields, field, value)),
    [queue],
  );
}

export type EditStation = ReturnType<typeof useStationEdits>;
