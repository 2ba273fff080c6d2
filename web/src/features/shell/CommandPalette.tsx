import * as Dialog from "@radix-ui/react-dialog";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Command } from "cmdk";
import { useEffect, useMemo, useState } from "react";
import { apiQueryUtils } from "../../api";
import type { ListSummary } from "@pylo/contract";
import { m } from "../../messages";
import { a11yStyles as a11y, PlainAvatar } from "../../ui";
import { filterPalette, paletteGroups, type PaletteEntry, type PaletteGroup } from "./palette";
import type { ScopeInput } from "../../kits/scope";
import entryStyles from "./entry.module.css";
import styles from "./CommandPalette.module.css";

/** People are looked up once typing pauses, from two characters on. */
const PEOPLE_DELAY_MS = 200;
const PEOPLE_MIN_CHARS = 2;
const PEOPLE_SHOWN = 6;

export type CommandPaletteProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSelect: (entry: PaletteEntry) => void;
  /** The sidebar's lists, once loaded. */
  lists?: readonly ListSummary[];
  /** The scope whose people the search covers. */
  scope: ScopeInput;
};

export function CommandPalette({ open, onOpenChange, onSelect, lists, scope }: CommandPaletteProps) {
  const [query, setQuery] = useState("");
  // A fresh search each time the palette opens.
  useEffect(() => {
    if (!open) setQuery("");
  }, [open]);
  const { people, pending } = usePeopleSearch(open ? query : "", scope);
  const groups = useMemo(() => {
    const fixed = filterPalette(paletteGroups(lists), query);
    return people.length > 0
      ? [{ key: "people", heading: m.shell_palette_contacts(), entries: people }, ...fixed]
      : fixed;
  }, [lists, query, people]);

  const choose = (entry: PaletteEntry) => {
    onOpenChange(false);
    onSelect(entry);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className={styles.overlay} />
        <Dialog.Content className={styles.dialog} aria-describedby={undefined}>
          <Dialog.Title className={a11y.srOnly}>{m.shell_palette_label()}</Dialog.Title>
          <Command label={m.shell_palette_label()} shouldFilter={false} loop className={styles.command}>
            <Command.Input
              className={styles.input}
              value={query}
              onValueChange={setQuery}
              placeholder={m.shell_palette_placeholder()}
            />
            <Command.List className={styles.list}>
              {groups.length === 0 && !pending && <div className={styles.empty}>{m.shell_palette_empty()}</div>}
              {groups.map((group) => (
                <PaletteGroupView key={group.key} group={group} onChoose={choose} />
              ))}
            </Command.List>
            <div className={styles.footer} aria-hidden="true">
              <span>
                <kbd>↑</kbd>
                <kbd>↓</kbd> {m.shell_palette_navigate()}
              </span>
              <span>
                <kbd>↵</kbd> {m.shell_palette_open()}
              </span>
              <span>
                <kbd>esc</kbd> {m.shell_palette_close()}
              </span>
            </div>
          </Command>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function PaletteGroupView({ group, onChoose }: { group: PaletteGroup; onChoose: (entry: PaletteEntry) => void }) {
  return (
    <Command.Group heading={group.heading} className={styles.group}>
      {group.entries.map((entry) => {
        const Icon = entry.icon;
        return (
          <Command.Item key={entry.key} value={entry.key} onSelect={() => onChoose(entry)} className={styles.item}>
            {group.key === "people" ? (
              <PlainAvatar name={entry.label} size={20} />
            ) : Icon ? (
              <Icon size={16} className={styles.icon} />
            ) : (
              entry.dot && <span className={entryStyles.dot} style={{ background: entry.dot }} aria-hidden="true" />
            )}
            <span className={entryStyles.label}>{entry.label}</span>
            {entry.hint && <span className={styles.hint}>{entry.hint}</span>}
          </Command.Item>
        );
      })}
    </Command.Group>
  );
}

function useDebounced<T>(value: T, delayMs: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs]);
  return settled;
}

/** People whose name or address matches what was typed, as palette entries leading to them. */
function usePeopleSearch(query: string, scope: ScopeInput): { people: PaletteEntry[]; pending: boolean } {
  const typed = query.trim();
  const search = useDebounced(typed, PEOPLE_DELAY_MS);
  const enabled = search.length >= PEOPLE_MIN_CHARS && typed.length >= PEOPLE_MIN_CHARS;
  const { data, isFetching } = useQuery({
    ...apiQueryUtils.people.list.queryOptions({
      input: { search, networkChannel: "all", sort: "name", limit: PEOPLE_SHOWN, offset: 0, ...scope },
    }),
    enabled,
    placeholderData: keepPreviousData,
  });
  // While the look-up for what stands in the field is outstanding, "no results" would be premature.
  const pending = typed.length >= PEOPLE_MIN_CHARS && (search !== typed || isFetching);
  if (!enabled || !data) return { people: [], pending };
  const people = data.map((person) => ({
    key: `person-${person.id}`,
    label: person.displayName,
    hint: person.company ?? undefined,
    to: `/personen/${person.id}`,
    found: true,
  }));
  return { people, pending };
}
