import type { FormEvent } from "react";
import { formatExpiryDate, m } from "../../messages";
import { Button, Card, IconCopy, IconPlus, IconTrash, TextField } from "../../ui";
import { invitationLink } from "./teamModel";
import { useTeamInvites, type CreatedInvite } from "./useTeamInvites";
import styles from "./team.module.css";

function CreatedBox({ created, onCopy }: { created: CreatedInvite; onCopy: () => void }) {
  return (
    <div className={styles.createdWrap}>
      <div className={styles.created}>
        <p className={styles.createdLabel}>{m.team_link_created()}</p>
        {created.email && <p className={styles.createdNote}>{created.email}</p>}
        <code className={styles.url} title={created.link}>
          {created.link}
        </code>
        <p className={styles.createdExpires}>{m.team_expires({ date: formatExpiryDate(created.expiresAt) })}</p>
        <div>
          <Button variant="secondary" size="sm" icon={<IconCopy size={14} />} onClick={onCopy}>
            {m.team_copy_link()}
          </Button>
        </div>
      </div>
    </div>
  );
}

export function InviteCard() {
  const t = useTeamInvites();
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    t.submit();
  };
  const open = t.invites.data ?? [];
  return (
    <Card title={m.team_invite()}>
      <form className={styles.inviteForm} noValidate onSubmit={onSubmit}>
        <p className={styles.hint}>{m.team_invite_hint()}</p>
        <div className={styles.inviteActions}>
          <TextField
            className={styles.inviteField}
            label={m.team_invite_email()}
            type="email"
            autoComplete="off"
            placeholder={m.team_invite_email_placeholder()}
            value={t.email}
            error={t.emailError}
            onChange={(event) => t.setEmail(event.target.value)}
          />
          <span className={styles.inviteSubmit}>
            <Button type="submit" icon={<IconPlus size={14} />} loading={t.creating}>
              {m.team_create_link()}
            </Button>
          </span>
        </div>
      </form>
      {t.created && <CreatedBox created={t.created} onCopy={() => void t.copy(t.created!.link)} />}
      <h3 className={styles.sectionTitle}>{m.team_open_invites()}</h3>
      {open.length === 0 ? (
        <p className={styles.empty}>{m.team_open_invites_empty()}</p>
      ) : (
        <ul className={styles.list}>
          {open.map((invite) => (
            <li
              key={invite.id}
              className={[styles.inviteRowItem, invite.id === t.created?.id && styles.pendingEnter]
                .filter(Boolean)
                .join(" ")}
            >
              <div className={styles.inviteBody}>
                <span>{invite.email ?? m.team_invite()}</span>{" "}
                <span className={styles.inviteMeta}>
                  {m.team_expires({ date: formatExpiryDate(invite.expiresAt) })}
                </span>
              </div>
              <span className={styles.inviteActionsRow}>
                <Button
                  variant="secondary"
                  size="sm"
                  icon={<IconCopy size={14} />}
                  onClick={() => void t.copy(invitationLink(invite.token))}
                >
                  {m.team_copy_link()}
                </Button>
                <Button
                  variant="ghost"
                  size="sm"
                  icon={<IconTrash size={14} />}
                  loading={t.revokingId === invite.id}
                  onClick={() => void t.revoke(invite)}
                >
                  {m.team_revoke()}
                </Button>
              </span>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
