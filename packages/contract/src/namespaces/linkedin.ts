import { oc } from "@orpc/contract";
import { z } from "zod";
import { NoInput } from "./common";
import {
  Done,
  LinkedInConnection,
  LinkedInCreateLiveResult,
  LinkedInProgress,
  LinkedInSettingsChangeInput,
} from "../linkedin";
import { EnrichPersonInput, EnrichPersonResult, SetPersonLinkInput } from "../person-activity";
import { LinkedInCreateLiveInput, LinkedInDisconnectInput } from "../schemas";

export const linkedinProcedures = {
  connectionStatus: oc.input(NoInput).output(z.array(LinkedInConnection)),
  progress: oc.input(NoInput).output(LinkedInProgress),
  createLive: oc.input(LinkedInCreateLiveInput).output(LinkedInCreateLiveResult),
  updateSettings: oc.input(LinkedInSettingsChangeInput).output(Done),
  resync: oc.input(NoInput).output(Done),
  disconnect: oc.input(LinkedInDisconnectInput).output(Done),
  setPersonLink: oc.input(SetPersonLinkInput).output(z.object({})),
  enrichPerson: oc.input(EnrichPersonInput).output(EnrichPersonResult),
};
