import { useState } from "react";
import type { ListView, ViewLayout } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, Button, Dropdown, IconBoard, IconDownload, IconPlus, IconTable, type DropdownOption } from "../../ui";
import { ViewEditor } from "./ViewEditor";
import type { ViewActions } from "./useViewActions";
import styles from "./workspace.module.css";

interface Props {
  views: readonly ListView[];
  displayed: ListView;
  onDisplay: (viewId: string) => void;
  actions: ViewActions;
  exporting: boolean;
  onExport: () => void;
  /** Opens or closes the import card; only for static person lists the user owns. */
  onImport?: () => void;
}

type Editor = { mode: "create" } | { mode: "rename"; view: ListView } | null;

/** The tabs of the list's views, "new view" and the displayed view's menu; the editor takes its place while open. */
export function ViewBar({ views, displayed, onDisplay, actions, exporting, onExport, onImport }: Props) {
  const [editor, setEditor] = useState<Editor>(null);
  // The layout choice is kept while the page stays open.
  const [layout, setLayout] = useState<ViewLayout>("table");

  if (editor) {
    return (
      <ViewEditor
        mode={editor.mode}
        initialName={editor.mode === "rename" ? editor.view.name : ""}
        layout={layout}
        onLayout={setLayout}
        saving={actions.saving}
        onCancel={() => setEditor(null)}
        onSave={(name) => {
          if (editor.mode === "rename") actions.update.mutate({ id: editor.view.id, name });
          else actions.create.mutate({ name, layout });
          setEditor(null);
        }}
      />
    );
  }

  const menu: DropdownOption[] = [
    { value: "export", label: m.views_export(), icon: <IconDownload size={14} /> },
    ...(onImport ? [{ value: "import", label: m.views_import() }] : []),
    ...(displayed.isMine
      ? [
          { value: "rename", label: m.views_rename() },
          { value: "share", label: displayed.teamVisible ? m.views_only_me() : m.views_share_team() },
          { value: "delete", label: m.views_delete() },
        ]
      : []),
  ];
  const onMenu = (value: string) => {
    if (value === "export" && !exporting) onExport();
    if (value === "import") onImport?.();
    if (value === "rename") setEditor({ mode: "rename", view: displayed });
    if (value === "share") actions.update.mutate({ id: displayed.id, teamVisible: !displayed.teamVisible });
    if (value === "delete") void actions.removeFlow(displayed);
  };

  return (
    <div className={styles.viewBar}>
      <div className={styles.tabs} role="tablist" aria-label={m.views_tabs()}>
        {views.map((view) => (
          <Button
            key={view.id}
            role="tab"
            aria-selected={view.id === displayed.id}
            size="sm"
            variant={view.id === displayed.id ? "secondary" : "ghost"}
            icon={view.defaultLayout === "board" ? <IconBoard size={14} /> : <IconTable size={14} />}
            onClick={() => onDisplay(view.id)}
          >
            {view.name}
            {view.teamVisible && (
              <Badge tone="teal" title={m.views_team_tooltip()}>
                {m.views_team_badge()}
              </Badge>
            )}
          </Button>
        ))}
      </div>
      <div className={styles.viewBarActions}>
        <Button variant="ghost" size="sm" icon={<IconPlus size={14} />} onClick={() => setEditor({ mode: "create" })}>
          {m.views_new()}
        </Button>
        <Dropdown
          align="end"
          options={menu}
          onChange={onMenu}
          trigger={
            <Button
              variant="ghost"
              size="sm"
              loading={exporting}
              aria-label={m.lists_actions_for({ name: displayed.name })}
            >
              ⋯
            </Button>
          }
        />
      </div>
    </div>
  );
}
