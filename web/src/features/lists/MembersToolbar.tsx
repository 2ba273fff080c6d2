import type { CustomFieldEntry, ListDetail, ListSummary } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Button, IconLock, IconRefresh, IconTrash } from "../../ui";
import { BulkActionsPopover } from "./BulkActionsPopover";
import { copyTargets } from "../../kits/listTargets";
import { hiddenSelected } from "./membersModel";
import type { AttributeActions } from "./useAttributeActions";
import type { ListDetailActions } from "./useListDetailActions";
import styles from "./workspace.module.css";

interface Props {
  list: ListDetail;
  selected: ReadonlySet<string>;
  fields: readonly CustomFieldEntry[];
  lists: readonly ListSummary[];
  actions: ListDetailActions;
  attributes: AttributeActions;
  onToggleAttributes: () => void;
}

/** Right-aligned: attributes, recalculating and freezing a Smart List, and what to do with the selection. */
export function MembersToolbar({ list, selected, fields, lists, actions, attributes, onToggleAttributes }: Props) {
  const chosen = [...selected];
  const hidden = hiddenSelected(selected, list.members);
  const targets = copyTargets(lists, list.subjectType, list.id);
  return (
    <div className={styles.toolbar}>
      <Button variant="ghost" size="sm" onClick={onToggleAttributes}>
        {m.lists_attributes()}
      </Button>
      {list.kind === "dynamic" && (
        <Button
          variant="secondary"
          size="sm"
          icon={<IconRefresh size={14} />}
          loading={actions.materialize.isPending}
          onClick={() => actions.materialize.mutate()}
        >
          {m.lists_recalculate()}
        </Button>
      )}
      {list.can.freeze && (
        <Button
          variant="ghost"
          size="sm"
          icon={<IconLock size={14} />}
          title={m.lists_freeze_hint()}
          loading={actions.freeze.isPending}
          onClick={() => actions.freeze.mutate()}
        >
          {m.lists_freeze()}
        </Button>
      )}
      {chosen.length > 0 && list.can.edit && (
        <BulkActionsPopover
          count={chosen.length}
          hidden={hidden}
          busy={attributes.setValueMany.isPending || actions.copyTo.isPending}
          fields={fields}
          targets={targets}
          onSetValue={(field, value) =>
            attributes.setValueMany.mutate({ fieldId: field.id, subjectIds: chosen, value })
          }
          onCopy={(target) => actions.copyTo.mutate({ target, subjectIds: chosen })}
        />
      )}
      {chosen.length > 0 && list.can.removeMembers && (
        <Button
          variant="secondary"
          size="sm"
          icon={<IconTrash size={14} />}
          loading={actions.removeMembers.isPending}
          onClick={() => void actions.removeFlow(chosen, hidden)}
        >
          {m.lists_remove_count({ count: formatCount(chosen.length) })}
        </Button>
      )}
    </div>
  );
}
