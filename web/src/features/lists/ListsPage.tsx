import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import type { ListSummary } from "@pylo/contract";
import { apiQueryUtils } from "../../api";
import { m } from "../../messages";
import { Button, IconPlus, type ViewMode } from "../../ui";
import { ListCard, PinnedCard } from "./ListCards";
import { ListsTable } from "./ListsTable";
import { ListsToolbar, type ListsFilter } from "./ListsToolbar";
import { isPinned, parseShareAction, pinnedLists } from "./listsModel";
import { useListActions } from "./useListActions";
import styles from "./lists.module.css";

/** The lists overview: the user's pins, lists shared in from other spaces, and every list. */
export function ListsPage() {
  const navigate = useNavigate();
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<ListsFilter>("all");
  const [view, setView] = useState<ViewMode>("table");

  const shown = useQuery(apiQueryUtils.lists.list.queryOptions({ input: { ...(search ? { search } : {}), filter } }));
  const all = useQuery(apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }));
  const sharedIn = useQuery(apiQueryUtils.lists.sharedIn.queryOptions({ input: {} }));
  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const teams = accounts.data ?? [];
  const actions = useListActions(teams);

  const open = (listId: string) => void navigate({ to: "/listen/$listId", params: { listId } });
  const lists = shown.data ?? [];
  const togglePin = (list: ListSummary) => actions.pin.mutate({ list, pinned: isPinned(list.id, all.data, lists) });
  const onMenu = (list: ListSummary, value: string) => {
    if (value === "open") return open(list.id);
    if (value === "pin") return togglePin(list);
    if (value === "delete") return void actions.removeFlow(list);
    const share = parseShareAction(value);
    if (share?.kind === "share") actions.share.mutate({ list, accountId: share.accountId });
    if (share?.kind === "unshare") actions.unshare.mutate({ list, accountId: share.accountId });
  };
  const pins = pinnedLists(all.data ?? []);

  return (
    <div className={styles.page}>
      <header className={styles.head}>
        <div>
          <h1 className={styles.title}>{m.lists_title()}</h1>
          <p className={styles.muted}>{m.lists_subtitle()}</p>
        </div>
        <Button icon={<IconPlus size={16} />} onClick={() => void navigate({ to: "/listen/erstellen" })}>
          {m.lists_create()}
        </Button>
      </header>
      <ListsToolbar
        search={search}
        onSearch={setSearch}
        filter={filter}
        onFilter={setFilter}
        view={view}
        onView={setView}
      />
      {pins.length > 0 && (
        <section className={styles.section} aria-labelledby="lists-pinned">
          <h2 id="lists-pinned" className={styles.sectionTitle}>
            {m.lists_pinned_title()}
          </h2>
          <p className={styles.muted}>{m.lists_pinned_hint()}</p>
          <div className={styles.pinGrid}>
            {pins.map((list) => (
              <PinnedCard
                key={list.id}
                list={list}
                onOpen={() => open(list.id)}
                onUnpin={() => actions.pin.mutate({ list, pinned: true })}
              />
            ))}
          </div>
        </section>
      )}
      {(sharedIn.data?.length ?? 0) > 0 && (
        <section className={styles.section} aria-labelledby="lists-shared-in">
          <h2 id="lists-shared-in" className={styles.sectionTitle}>
            {m.lists_shared_in_title()}
          </h2>
          <p className={styles.muted}>{m.lists_shared_in_hint()}</p>
          <div className={styles.cardGrid}>
            {sharedIn.data!.map((list) => (
              <ListCard key={list.id} list={list} onOpen={() => open(list.id)} />
            ))}
          </div>
        </section>
      )}
      <section className={styles.section} aria-labelledby="lists-mine">
        <h2 id="lists-mine" className={styles.sectionTitle}>
          {m.lists_filter_mine()}
        </h2>
        <p className={styles.muted}>{m.lists_main_hint()}</p>
        {shown.isPending ? (
          <p className={styles.muted}>{m.lists_loading()}</p>
        ) : view === "grid" ? (
          lists.length === 0 ? (
            <p className={styles.empty}>{m.lists_empty()}</p>
          ) : (
            <div className={styles.cardGrid}>
              {lists.map((list) => (
                <ListCard
                  key={list.id}
                  list={list}
                  onOpen={() => open(list.id)}
                  pinned={list.isPinned}
                  onTogglePin={() => togglePin(list)}
                />
              ))}
            </div>
          )
        ) : (
          <ListsTable lists={lists} teams={teams} onOpen={open} onMenu={onMenu} />
        )}
      </section>
    </div>
  );
}
