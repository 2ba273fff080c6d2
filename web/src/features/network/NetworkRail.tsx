import * as Slider from "@radix-ui/react-slider";
import { useEffect, useId, useState } from "react";
import { toast } from "../../kits/feedback/toast";
import type { ListSummary, SearchSuggestions } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Card, IconCopy, IconDownload, IconList, IconSparkles, IconUserPlus } from "../../ui";
import type { FacetOption } from "../../kits/filters/FilterDeck";
import { useFacetPicker } from "../../kits/filters/useFacetPicker";
import {
  facetSummary,
  resetFilters,
  scoreRange,
  withFilters,
  withScoreRange,
  type FacetKey,
  type NetworkSearch,
} from "./networkModel";
import styles from "./NetworkPage.module.css";

interface FacetSelectProps {
  label: string;
  placeholder: string;
  options: readonly FacetOption[];
  selected: readonly string[];
  onChange: (selected: string[]) => void;
}

/** A select-like facet of the filter card with a searchable multi-choice popover. */
export function FacetSelect({ label, placeholder, options, selected, onChange }: FacetSelectProps) {
  const { open, root, search, shown, toggleOpen, onSearchChange, onSearchKeyDown, toggle, clear } = useFacetPicker(
    options,
    selected,
    onChange,
  );
  const labelId = useId();
  return (
    <div className={styles.facetSelect} ref={root}>
      <span id={labelId} className={styles.facetLabel}>
        {label}
      </span>
      <button
        type="button"
        className={styles.facetTrigger}
        aria-labelledby={labelId}
        aria-expanded={open}
        onClick={toggleOpen}
      >
        <span className={selected.length ? undefined : styles.muted}>{facetSummary(selected, placeholder)}</span>
      </button>
      {open && (
        <div className={styles.facetPopover} role="dialog" aria-label={label}>
          <input
            autoFocus
            className={styles.facetSearch}
            placeholder={m.facet_search_placeholder()}
            value={search}
            onChange={onSearchChange}
            onKeyDown={onSearchKeyDown}
          />
          <div className={styles.facetOptions}>
            {shown.length === 0 && <p className={styles.muted}>{m.facet_no_matches()}</p>}
            {shown.map((o) => {
              const on = selected.includes(o.label);
              return (
                <button
                  key={o.label}
                  type="button"
                  aria-pressed={on}
                  className={styles.facetOption}
                  onClick={() => toggle(o.label)}
                >
                  {on ? "✓ " : ""}
                  {o.label}
                  {o.hint ? <span className={styles.muted}> ({o.hint})</span> : null}
                </button>
              );
            })}
          </div>
          {selected.length > 0 && (
            <button type="button" className={styles.textButton} onClick={clear}>
              {m.facet_clear({ count: formatCount(selected.length) })}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

export function NetworkFilterCard({
  search,
  suggestions,
  onChange,
}: {
  search: NetworkSearch;
  suggestions?: SearchSuggestions;
  onChange: (next: NetworkSearch) => void;
}) {
  const committed = scoreRange(search);
  const [working, setWorking] = useState<[number, number]>([committed.min, committed.max]);
  // The working range follows the address whenever the committed range changes.
  useEffect(() => setWorking([committed.min, committed.max]), [committed.min, committed.max]);
  const facet = (key: FacetKey) => ({
    selected: search[key] ?? [],
    onChange: (values: string[]) => onChange(withFilters(search, { [key]: values })),
  });
  return (
    <Card
      title={m.network_filters_title()}
      action={
        <button type="button" className={styles.textButton} onClick={() => onChange(resetFilters(search))}>
          {m.network_filters_reset()}
        </button>
      }
    >
      <div className={styles.filterCard}>
        <FacetSelect
          label={m.filter_location()}
          placeholder={m.network_select_locations()}
          options={(suggestions?.locations ?? []).map((l) => ({ label: l.name, hint: formatCount(l.count) }))}
          {...facet("locations")}
        />
        <FacetSelect
          label={m.filter_role()}
          placeholder={m.network_select_roles()}
          options={(suggestions?.roles ?? []).map((r) => ({ label: r.name, hint: formatCount(r.count) }))}
          {...facet("roles")}
        />
        <FacetSelect
          label={m.filter_company()}
          placeholder={m.network_select_companies()}
          options={(suggestions?.companies ?? []).map((c) => ({ label: c.name }))}
          {...facet("companies")}
        />
        <FacetSelect
          label={m.facet_tags()}
          placeholder={m.network_select_tags()}
          options={(suggestions?.tags ?? []).map((t) => ({ label: t.name }))}
          {...facet("tags")}
        />
        <div className={styles.strength}>
          <span className={styles.facetLabel}>{m.network_strength()}</span>
          <Slider.Root
            className={styles.slider}
            min={0}
            max={100}
            step={1}
            minStepsBetweenThumbs={0}
            value={working}
            onValueChange={(value) => setWorking([value[0]!, value[1]!])}
            onValueCommit={(value) => onChange(withScoreRange(search, { min: value[0]!, max: value[1]! }))}
            aria-label={m.network_strength()}
          >
            <Slider.Track className={styles.sliderTrack}>
              <Slider.Range className={styles.sliderRange} />
            </Slider.Track>
            <Slider.Thumb className={styles.sliderThumb} aria-label={m.network_strength_min()} />
            <Slider.Thumb className={styles.sliderThumb} aria-label={m.network_strength_max()} />
          </Slider.Root>
          <span className={styles.muted}>
            {m.network_strength_range({ min: String(working[0]), max: String(working[1]) })}
          </span>
        </div>
      </div>
    </Card>
  );
}

export function SmartListsCard({
  lists,
  onOpen,
  onViewAll,
}: {
  lists: readonly ListSummary[];
  onOpen: (listId: string) => void;
  onViewAll: () => void;
}) {
  const people = lists.filter((l) => l.subjectType === "person");
  const dynamic = people.filter((l) => l.kind === "dynamic");
  const shown = (dynamic.length > 0 ? dynamic : people).slice(0, 4);
  return (
    <Card
      title={m.network_smart_lists()}
      action={
        <button type="button" className={styles.textButton} onClick={onViewAll}>
          {m.common_view_all()}
        </button>
      }
    >
      <div className={styles.railList}>
        {shown.map((l) => (
          <button key={l.id} type="button" className={styles.railRow} onClick={() => onOpen(l.id)}>
            <IconList size={14} />
            <span className={styles.railRowLabel}>{l.name}</span>
            <span className={styles.muted}>{formatCount(l.size)}</span>
          </button>
        ))}
      </div>
    </Card>
  );
}

const SOON = [
  { key: "import", label: () => m.network_quick_import(), icon: <IconDownload size={14} /> },
  { key: "similar", label: () => m.network_quick_similar(), icon: <IconSparkles size={14} /> },
  { key: "bulk", label: () => m.network_quick_bulk(), icon: <IconCopy size={14} /> },
];

export function QuickActionsCard({ onAdd }: { onAdd: () => void }) {
  return (
    <Card title={m.network_quick_actions()}>
      <div className={styles.railList}>
        <button type="button" className={styles.railRow} onClick={onAdd}>
          <IconUserPlus size={14} />
          <span className={styles.railRowLabel}>{m.network_add_contact()}</span>
        </button>
        {SOON.map((a) => (
          <button
            key={a.key}
            type="button"
            className={styles.railRow}
            onClick={() => toast(m.toast_soon({ feature: m.network_soon_feature({ key: a.key }) }))}
          >
            {a.icon}
            <span className={styles.railRowLabel}>{a.label()}</span>
          </button>
        ))}
      </div>
    </Card>
  );
}
