import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { ACCOUNT_KEY, apiClient, apiQueryUtils, errorText } from "../../api";
import { toast, toastAfterReload } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { platformStorage, publicWebOrigin } from "../../platform";
import { Button, Card, IconPlus, IconUsers, TextField } from "../../ui";
import { loadAsNewPage } from "../../kits/loadAsNewPage";
import { invitationToken } from "./teamModel";
import styles from "./team.module.css";

function useCreateTeam() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (name: string) => apiClient.team.create({ name }),
    onSuccess: async (team) => {
      toastAfterReload(m.team_created({ name: team.name }));
      platformStorage.set(ACCOUNT_KEY, team.id);
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.team.myAccounts.key() });
      loadAsNewPage("/netzwerk");
    },
    onError: (error) => toast.error(errorText(error, m.team_save_failed())),
  });
}

/** Create a team or join one with an invitation link. */
export function TeamStartPage() {
  const [name, setName] = useState("");
  const [link, setLink] = useState("");
  const create = useCreateTeam();

  const onCreate = (event: FormEvent) => {
    event.preventDefault();
    create.mutate(name.trim());
  };
  const onJoin = (event: FormEvent) => {
    event.preventDefault();
    const token = invitationToken(link);
    if (!token) toast.error(m.team_join_not_a_link());
    else loadAsNewPage(`/einladung/${token}`);
  };

  return (
    <div className={styles.start}>
      <div>
        <h1 className={styles.startTitle}>{m.team_start_title()}</h1>
        <p className={styles.startLead}>{m.team_start_lead()}</p>
      </div>
      <Card title={m.team_start_create_title()}>
        <form className={styles.inviteForm} onSubmit={onCreate}>
          <TextField
            label={m.team_start_name()}
            placeholder={m.team_start_name_placeholder()}
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          <div>
            <Button
              type="submit"
              icon={<IconPlus size={15} />}
              loading={create.isPending}
              disabled={name.trim().length < 2}
            >
              {m.team_start_create()}
            </Button>
          </div>
        </form>
      </Card>
      <Card title={m.team_start_join_title()}>
        <form className={styles.inviteForm} onSubmit={onJoin}>
          <TextField
            label={m.team_start_link()}
            placeholder={`${publicWebOrigin()}/einladung/…`}
            value={link}
            onChange={(event) => setLink(event.target.value)}
          />
          <div>
            <Button type="submit" variant="secondary" icon={<IconUsers size={15} />} disabled={link.trim() === ""}>
              {m.team_start_join()}
            </Button>
          </div>
        </form>
      </Card>
    </div>
  );
}
