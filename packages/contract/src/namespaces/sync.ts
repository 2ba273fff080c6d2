import { oc } from "@orpc/contract";
import { Done, SyncLeaseResult, SyncPauseResult } from "../linkedin";
import { SyncCompleteInput, SyncLeaseInput, SyncPauseInput } from "../schemas";

export const syncProcedures = {
  lease: oc.input(SyncLeaseInput).output(SyncLeaseResult),
  complete: oc.input(SyncCompleteInput).output(Done),
  pause: oc.input(SyncPauseInput).output(SyncPauseResult),
};
