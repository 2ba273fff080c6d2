import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { isInviteEmail, type TeamInvite } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { copyText, copyTextLater, invitationLink } from "./teamModel";

export interface CreatedInvite {
  id: string;
  link: string;
  email?: string;
  expiresAt: Date;
}

/** The invite form, the box of the invitation created here, and the open invitations. */
export function useTeamInvites() {
  const queryClient = useQueryClient();
  const invites = useQuery(apiQueryUtils.team.invites.queryOptions({ input: {} }));
  const [email, setEmail] = useState("");
  const [emailError, setEmailError] = useState<string | undefined>();
  const [created, setCreated] = useState<CreatedInvite | null>(null);
  const refresh = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.team.invites.key() });

  const create = useMutation({
    mutationFn: (note: string) => apiClient.team.invite(note ? { email: note } : {}),
    onError: (error) => toast.error(errorText(error, m.team_save_failed())),
  });

  /** Runs inside the submit's event: the clipboard write has to start there. */
  const createAndCopy = (note: string) => {
    const made = create.mutateAsync(note);
    const copied = copyTextLater(made.then((answer) => invitationLink(answer.token)));
    made.then(
      async (answer) => {
        const link = invitationLink(answer.token);
        // The box comes first: the invitation exists whether or not the clipboard takes the link,
        // and the box is where it can be copied by hand.
        setCreated({ id: answer.id, link, email: note || undefined, expiresAt: new Date(answer.expiresAt) });
        setEmail("");
        void refresh();
        if (await copied) toast.success(m.team_link_copied(), { description: m.team_invite_hint() });
        else toast.error(m.team_copy_failed());
      },
      // The mutation's own error toast says why.
      () => undefined,
    );
  };

  const revoke = useMutation({
    mutationFn: (id: string) => apiClient.team.revokeInvite({ id }),
    onSuccess: (_answer, id) => {
      setCreated((box) => (box?.id === id ? null : box));
      void refresh();
    },
    onError: () => toast.error(m.team_revoke_failed()),
  });

  return {
    invites,
    email,
    emailError,
    created,
    creating: create.isPending,
    revokingId: revoke.isPending ? revoke.variables : undefined,
    setEmail: (text: string) => {
      setEmail(text);
      setEmailError(undefined);
    },
    submit: () => {
      const note = email.trim();
      if (note && !isInviteEmail(note)) {
        setEmailError(m.team_email_invalid());
        return;
      }
      createAndCopy(note);
    },
    copy: async (link: string) => {
      if (await copyText(link)) toast.success(m.team_link_copied());
      else toast.error(m.team_copy_failed());
    },
    revoke: async (invite: TeamInvite) => {
      const yes = await confirm({
        title: m.team_revoke_title(),
        description: m.team_revoke_body(),
        confirmLabel: m.team_revoke(),
      });
      if (yes) revoke.mutate(invite.id);
    },
  };
}
