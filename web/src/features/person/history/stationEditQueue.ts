import type { StationFields, StationUpdateInput } from "@pylo/contract";
import { stationFields, type Station } from "./stationRules";

/** Sends one station change; rejects when it failed (the sender reports the failure). */
export type SendStationUpdate = (input: StationUpdateInput) => Promise<unknown>;

interface Entry {
  tail: Promise<void>;
  queued: number;
  /** The fields the server accepted last, while the stations shown may still predate them. */
  accepted: StationFields | null;
  /** Whether edits ran since the queue last ran dry. */
  running: boolean;
  /** The station shown when the queue ran dry: only while it is still shown is `accepted` newer. */
  shownAtRest: Station | undefined;
}

/**
 * Every change sends a station's full input, so two quick edits of one station would each start
 * from the same stale station and the second would undo the first. The queue sends one station's
 * edits one after another and builds each from what the server accepted before it.
 */
export class StationEditQueue {
  private readonly entries = new Map<string, Entry>();

  constructor(
    private readonly send: SendStationUpdate,
    /** The station as currently shown (from the last read of the profile). */
    private readonly shown: (id: string) => Station | undefined,
  ) {}

  edit(stationId: string, change: (fields: StationFields) => StationFields): Promise<void> {
    let entry = this.entries.get(stationId);
    if (!entry) {
      entry = { tail: Promise.resolve(), queued: 0, running: false, accepted: null, shownAtRest: undefined };
      this.entries.set(stationId, entry);
    }
    const own = entry;
    own.queued += 1;
    own.tail = own.tail.then(async () => {
      try {
        const base = this.base(stationId, own);
        if (!base) return;
        const fields = change(base);
        await this.send({ factId: stationId, ...fields });
        own.accepted = fields;
      } catch {
        // The server kept what it had; the next edit starts from its last accepted state.
      } finally {
        own.queued -= 1;
        if (own.queued === 0) {
          own.running = false;
          own.shownAtRest = this.shown(stationId);
        }
      }
    });
    return own.tail;
  }

  private base(stationId: string, entry: Entry): StationFields | undefined {
    const shown = this.shown(stationId);
    // Within a run of edits, and until a fresh read replaces the station shown, the accepted state is newer.
    const newer = entry.running || shown === entry.shownAtRest;
    entry.running = true;
    if (entry.accepted && newer) return entry.accepted;
    entry.accepted = null;
    return shown && stationFields(shown);
  }
}
