import {
  acceptInvitation,
  createTeam,
  inviteToTeam,
  myAccounts,
  previewInvitation,
  leaveTeam,
  revokeInvite,
  teamInvites,
  teamMembers,
} from "./team";
import { signedIn } from "../procedure";

export const teamRouter = {
  myAccounts: signedIn.team.myAccounts.handler(({ context }) => myAccounts(context)),
  preview: signedIn.team.preview.handler(({ input, context }) => previewInvitation(context.db, input.token)),
  accept: signedIn.team.accept.handler(({ input, context }) => acceptInvitation(context.db, context, input.token)),
  members: signedIn.team.members.handler(({ context }) => teamMembers(context.db, context)),
  invites: signedIn.team.invites.handler(({ context }) => teamInvites(context.db, context)),
  invite: signedIn.team.invite.handler(({ input, context }) => inviteToTeam(context.db, context, input.email)),
  revokeInvite: signedIn.team.revokeInvite.handler(({ input, context }) => revokeInvite(context.db, context, input.id)),
  create: signedIn.team.create.handler(({ input, context }) => createTeam(context.db, context, input.name)),
  leave: signedIn.team.leave.handler(({ input, context }) => leaveTeam(context.db, context, input.accountId)),
};
