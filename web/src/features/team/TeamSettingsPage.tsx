import { useQuery } from "@tanstack/react-query";
import { apiQueryUtils } from "../../api";
import { InviteCard } from "./InviteCard";
import { MembersCard } from "./MembersCard";
import { MyTeamsCard } from "./MyTeamsCard";
import styles from "./team.module.css";

/** Members of the current team, invitations for its owner, and the user's teams. */
export function TeamSettingsPage() {
  const members = useQuery(apiQueryUtils.team.members.queryOptions({ input: {} }));
  const isOwner = members.data?.some((member) => member.isMe && member.role === "owner") ?? false;
  return (
    <div className={styles.settings}>
      <MembersCard members={members.data ?? []} />
      {isOwner && <InviteCard />}
      <MyTeamsCard />
    </div>
  );
}
