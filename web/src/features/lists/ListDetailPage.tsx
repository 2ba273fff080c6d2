import { useQuery } from "@tanstack/react-query";
import { getRouteApi, Link, useNavigate } from "@tanstack/react-router";
import { memo, useCallback, useMemo, useState } from "react";
import type { TeamAccount } from "@pylo/contract";
import { apiQueryUtils, errorText } from "../../api";
import { m } from "../../messages";
import { ListEditCard } from "./ListEditCard";
import { ListHeader } from "./ListHeader";
import { ListWorkspaceBody } from "./ListWorkspaceBody";
import { useListHead, type ListHead } from "./useListHead";
import { isSharedList, parseShareAction, shareOptions } from "./listsModel";
import { useListActions } from "./useListActions";
import { useListDetailActions } from "./useListDetailActions";
import { useListWorkspace } from "./useListWorkspace";
import styles from "./workspace.module.css";

const route = getRouteApi("/_app/listen_/$listId");

/** Day.month.year without leading zeros, in both languages. */
const numericDate = (date: Date) => `${date.getDate()}.${date.getMonth() + 1}.${date.getFullYear()}`;

const NO_TEAMS: readonly TeamAccount[] = [];

/** One list: its header, its saved views and its members. */
export function ListDetailPage() {
  const { listId } = route.useParams();
  const ws = useListWorkspace(listId);
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const [editing, setEditing] = useState(false);
  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const ownAccountIds = useMemo(() => accounts.data?.map((a) => a.accountId), [accounts.data]);
  // Whatever the page of members answers, the frame stays, and a refused filter can be mended in it.
  const refusedForQuery = ws.filter !== undefined || ws.sort !== null;
  const { head: list, fields, failed } = useListHead(listId, ws.list, refusedForQuery, ownAccountIds);
  const actions = useListDetailActions({
    listId,
    subject: list?.subjectType ?? "person",
    clearSelection: () => setSelected(new Set()),
  });
  const onEdit = useCallback(() => setEditing(true), []);

  if (failed) {
    return <p className={`${styles.padded} ${styles.error}`}>{errorText(ws.list.error, m.lists_not_found())}</p>;
  }
  if (!list) return <p className={styles.padded}>{m.lists_loading()}</p>;

  return (
    <div className={styles.page}>
      <Link to="/listen" className={styles.back}>
        {`← ${m.lists_back()}`}
      </Link>
      {editing ? (
        <ListEditCard
          name={list.name}
          description={list.description}
          saving={actions.update.isPending}
          onCancel={() => setEditing(false)}
          onSave={(form) => actions.update.mutate(form, { onSuccess: () => setEditing(false) })}
        />
      ) : (
        <ListPageHeader
          list={list}
          teams={accounts.data ?? NO_TEAMS}
          busy={actions.teamVisible.isPending}
          duplicate={actions.duplicate.mutate}
          setTeamVisible={actions.teamVisible.mutate}
          onEdit={onEdit}
        />
      )}
      <ListWorkspaceBody
        list={list}
        fields={fields}
        ws={ws}
        selected={selected}
        onSelected={setSelected}
        actions={actions}
      />
    </div>
  );
}

/**
 * The list's header with its actions; who the list is shared with is read here, for here alone.
 * Its props stay the same while the members come and go, so it is not drawn again for them.
 */
const ListPageHeader = memo(function ListPageHeader({
  list,
  teams,
  busy,
  duplicate,
  setTeamVisible,
  onEdit,
}: {
  list: ListHead;
  teams: readonly TeamAccount[];
  busy: boolean;
  duplicate: () => void;
  setTeamVisible: (visible: boolean) => void;
  onEdit: () => void;
}) {
  const navigate = useNavigate();
  const shares = useQuery({
    ...apiQueryUtils.lists.shares.queryOptions({ input: { id: list.id } }),
    enabled: list.can.share,
  });
  const listActions = useListActions(teams, () => void navigate({ to: "/listen" }));
  const sharedIn = list.shared !== null;
  const homeIsTeam = teams.some((t) => t.accountId === list.homeAccountId && t.kind === "team");
  const named = { id: list.id, name: list.name };
  const onAction = (value: string) => {
    if (value === "delete") return void listActions.removeFlow(named);
    if (value === "duplicate") return duplicate();
    if (value === "unshare-here") {
      const active = teams.find((t) => t.active);
      if (active)
        listActions.unshare.mutate({
          list: named,
          accountId: active.accountId,
          then: () => void navigate({ to: "/listen" }),
        });
      return;
    }
    const share = parseShareAction(value);
    if (share?.kind === "share") listActions.share.mutate({ list: named, accountId: share.accountId });
    if (share?.kind === "unshare") listActions.unshare.mutate({ list: named, accountId: share.accountId });
  };
  const extraOptions = sharedIn
    ? [{ value: "unshare-here", label: m.lists_remove_here() }]
    : list.can.share
      ? shareOptions(teams, list.homeAccountId, new Set((shares.data ?? []).map((s) => s.targetAccountId)))
      : [];

  return (
    <>
      {list.shared && (
        <p className={styles.sharedHint}>
          {m.lists_shared_from({ account: list.shared.fromAccountName, name: list.shared.sharedByName })}
        </p>
      )}
      <ListHeader
        name={list.name}
        description={list.description}
        kind={list.kind}
        subjectType={list.subjectType}
        size={list.size}
        teamVisible={homeIsTeam && list.teamVisible}
        shared={isSharedList(list, shares.data?.length ?? 0)}
        updatedLabel={numericDate(list.updatedAt)}
        isMine={list.isMine}
        isPinned={list.isPinned}
        canDelete={list.can.delete}
        busy={busy}
        onEdit={list.can.edit ? onEdit : undefined}
        onShareToggle={homeIsTeam ? setTeamVisible : undefined}
        onPinToggle={sharedIn ? undefined : () => listActions.pin.mutate({ list: named, pinned: list.isPinned })}
        onAdd={
          list.can.addMembers
            ? () => void navigate({ to: list.subjectType === "company" ? "/companies" : "/netzwerk" })
            : undefined
        }
        onAction={onAction}
        extraOptions={extraOptions}
      />
    </>
  );
});
