import { oc } from "@orpc/contract";
import { z } from "zod";
import { NoInput } from "./common";
import { InvitationPreview, InvitationToken, TeamAccount } from "../team";
import {
  TeamCreateInput,
  TeamCreateResult,
  TeamIdInput,
  TeamInvite,
  TeamInviteInput,
  TeamLeaveInput,
  TeamLeaveResult,
  TeamMember,
} from "../team";

export const teamProcedures = {
  myAccounts: oc.input(NoInput).output(z.array(TeamAccount)),
  preview: oc.input(InvitationToken).output(InvitationPreview),
  accept: oc.input(InvitationToken).output(z.object({ accountName: z.string() })),
  members: oc.input(NoInput).output(z.array(TeamMember)),
  invites: oc.input(NoInput).output(z.array(TeamInvite)),
  invite: oc.input(TeamInviteInput).output(TeamInvite.pick({ id: true, token: true, expiresAt: true })),
  revokeInvite: oc.input(TeamIdInput).output(z.object({})),
  create: oc.input(TeamCreateInput).output(TeamCreateResult),
  leave: oc.input(TeamLeaveInput).output(TeamLeaveResult),
};
