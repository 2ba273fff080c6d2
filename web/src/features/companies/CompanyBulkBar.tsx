import type { CompanyListEntry, TeamAccount } from "@pylo/contract";
import type { ReactNode } from "react";
import { m } from "../../messages";
import { Badge, Button, Dropdown, IconChevronDown, IconList, IconMerge, IconTrash, IconUsers } from "../../ui";
import { SelectionBar } from "../../kits/tables/SelectionBar";
import { pairAction } from "../../kits/tables/pairAction";
import { selectionCan } from "./companiesModel";
import type { CompanyActions } from "./useCompanyActions";

interface Props {
  actions: CompanyActions;
  rows: readonly CompanyListEntry[];
  selected: ReadonlySet<string>;
  teamView: boolean;
  teams: readonly TeamAccount[];
  listChoices: { value: string; label: string }[];
}

function Menu(props: {
  label: string;
  icon: ReactNode;
  options: { value: string; label: string }[];
  busy: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <Dropdown
      side="top"
      align="center"
      label={props.label}
      options={props.options}
      onChange={props.onChange}
      trigger={
        <Button variant="secondary" size="sm" loading={props.busy} disabled={props.busy}>
          {props.icon}
          {props.label}
          <IconChevronDown size={14} />
        </Button>
      }
    />
  );
}

/** The floating bar of bulk actions on the selected companies. */
export function CompanyBulkBar({ actions, rows, selected, teamView, teams, listChoices }: Props) {
  const busy = actions.busy;
  // Merging takes two of the user's own companies: either may stay, either may go.
  const pair = pairAction(selected, rows, teamView, { keep: (r) => r.can.merge, drop: (r) => r.can.merge });
  const ids = () => [...selected];
  return (
    <SelectionBar
      count={selected.size}
      label={(count) => m.network_selected({ count })}
      onClear={actions.clearSelection}
    >
      <Menu
        label={m.toast_add_to_list()}
        icon={<IconList size={14} />}
        options={listChoices}
        busy={busy}
        onChange={(choice) => actions.addToList.mutate({ choice, ids: ids() })}
      />
      {teams.length > 0 && selectionCan(selected, rows, "share") && (
        <Menu
          label={m.toast_share_with_team()}
          icon={<IconUsers size={14} />}
          options={teams.map((t) => ({ value: t.accountId, label: t.name }))}
          busy={busy || actions.share.isPending}
          onChange={(accountId) => actions.share.mutate(accountId)}
        />
      )}
      {pair.kind === "link" && (
        <Button
          variant="secondary"
          size="sm"
          loading={busy}
          disabled={busy}
          icon={<IconMerge size={14} />}
          onClick={() => actions.link.mutate(pair.pair.map((r) => r.id))}
        >
          {m.companies_link()}
        </Button>
      )}
      {pair.kind === "merge" && (
        <Dropdown
          side="top"
          align="center"
          label={m.network_merge_which()}
          options={pair.keep.map((r) => ({ value: r.id, label: m.network_merge_keep({ name: r.name }) }))}
          onChange={(keep) => {
            const [a, b] = pair.pair;
            void (keep === a.id ? actions.mergeFlow(a, b) : actions.mergeFlow(b, a));
          }}
          trigger={
            <Button size="sm" loading={busy} disabled={busy} icon={<IconMerge size={14} />}>
              {m.bulk_merge()}
            </Button>
          }
        />
      )}
      {pair.kind === "pickTwo" && <Badge tone="neutral">{m.network_merge_pick_two()}</Badge>}
      {selectionCan(selected, rows, "delete") && (
        <Button
          variant="secondary"
          size="sm"
          loading={busy}
          disabled={busy}
          icon={<IconTrash size={14} />}
          onClick={() => void actions.deleteFlow(ids())}
        >
          {m.people_delete()}
        </Button>
      )}
    </SelectionBar>
  );
}
