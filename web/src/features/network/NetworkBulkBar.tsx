import type { ListSummary, TeamAccount } from "@pylo/contract";
import { m } from "../../messages";
import {
  Badge,
  Button,
  Dropdown,
  IconChevronDown,
  IconList,
  IconMerge,
  IconSwap,
  IconTag,
  IconTrash,
  IconUsers,
} from "../../ui";
import { SelectionBar, SelectionLabel } from "../../kits/tables/SelectionBar";
import { copyTargets } from "../../kits/listTargets";
import { removableTags, networkPair, selectionAllows, type NetworkRow } from "./networkModel";
import type { NetworkActions } from "./useNetworkActions";

interface Props {
  actions: NetworkActions;
  rows: readonly NetworkRow[];
  selected: ReadonlySet<string>;
  scope: "mein" | "team";
  hasTeam: boolean;
  tags: readonly string[];
  lists: readonly ListSummary[];
  teams: readonly TeamAccount[];
}

function Menu({
  label,
  icon,
  options,
  onChange,
  busy,
}: {
  label: string;
  icon: React.ReactNode;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
  busy: boolean;
}) {
  return (
    <Dropdown
      side="top"
      align="center"
      options={options}
      onChange={onChange}
      trigger={
        <Button variant="secondary" size="sm" loading={busy} disabled={busy} title={label}>
          {icon}
          <SelectionLabel>{label}</SelectionLabel>
          <IconChevronDown size={14} />
        </Button>
      }
    />
  );
}

/** The floating bar of bulk actions on the selected people. */
export function NetworkBulkBar({ actions, rows, selected, scope, hasTeam, tags, lists, teams }: Props) {
  const busy = actions.busy;
  const staticLists = copyTargets(lists, "person");
  const removable = removableTags(selected, rows);
  const pair = networkPair(selected, rows, scope);
  return (
    <SelectionBar
      count={selected.size}
      label={(count) => m.network_selected({ count })}
      onClear={() => actions.clearSelection()}
    >
      <Menu
        label={m.network_add_tag()}
        icon={<IconTag size={14} />}
        options={tags.map((t) => ({ value: t, label: t }))}
        onChange={(name) => actions.tag.mutate(name)}
        busy={busy}
      />
      {staticLists.length > 0 && (
        <Menu
          label={m.toast_add_to_list()}
          icon={<IconList size={14} />}
          options={staticLists.map((l) => ({ value: l.id, label: l.name }))}
          onChange={(listId) => actions.addToList.mutate(listId)}
          busy={busy}
        />
      )}
      {teams.length > 0 && selectionAllows(selected, rows, "share") && (
        <Menu
          label={m.toast_share_with_team()}
          icon={<IconUsers size={14} />}
          options={teams.map((t) => ({ value: t.accountId, label: t.name }))}
          onChange={(accountId) => actions.share.mutate(accountId)}
          busy={busy}
        />
      )}
      {removable.length > 0 && (
        <Menu
          label={m.network_remove_tag()}
          icon={<IconTag size={14} />}
          options={removable.map((t) => ({ value: t.label, label: t.label }))}
          onChange={(name) => actions.untag.mutate(name)}
          busy={busy}
        />
      )}
      {pair.kind === "link" && hasTeam && (
        <Button
          variant="secondary"
          size="sm"
          loading={busy || actions.link.isPending}
          disabled={busy}
          icon={<IconSwap size={14} />}
          title={m.network_link()}
          onClick={() => actions.link.mutate()}
        >
          <SelectionLabel>{m.network_link()}</SelectionLabel>
        </Button>
      )}
      {pair.kind === "merge" && (
        <Dropdown
          side="top"
          align="center"
          label={m.network_merge_which()}
          options={pair.keep.map((r) => ({ value: r.id, label: m.network_merge_keep({ name: r.displayName }) }))}
          onChange={(keep) => actions.merge.mutate({ keep, drop: pair.pair.find((r) => r.id !== keep)!.id })}
          trigger={
            <Button size="sm" loading={busy} disabled={busy} icon={<IconMerge size={14} />} title={m.bulk_merge()}>
              <SelectionLabel>{m.bulk_merge()}</SelectionLabel>
            </Button>
          }
        />
      )}
      {pair.kind === "pickTwo" && <Badge tone="neutral">{m.network_merge_pick_two()}</Badge>}
      {selectionAllows(selected, rows, "delete") && (
        <Button
          variant="secondary"
          size="sm"
          loading={busy}
          disabled={busy}
          icon={<IconTrash size={14} />}
          title={m.people_delete()}
          onClick={() => void actions.deleteFlow(selected)}
        >
          <SelectionLabel>{m.people_delete()}</SelectionLabel>
        </Button>
      )}
    </SelectionBar>
  );
}
