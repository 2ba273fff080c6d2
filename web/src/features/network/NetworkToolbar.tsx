import type { Ref } from "react";
import type { SearchSuggestions } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import {
  Button,
  Dropdown,
  IconBarChart,
  IconChevronDown,
  IconClock,
  IconList,
  IconPanelRight,
  IconStar,
  type ViewMode,
  ViewToggle,
} from "../../ui";
import { FilterDeck, type DeckValue, type FilterDeckProps } from "../../kits/filters/FilterDeck";
import { withFilters, type NetworkSearch } from "./networkModel";

const SORTS = [
  { value: "interaction", label: () => m.network_sort_interaction(), icon: <IconClock size={14} /> },
  { value: "interactions", label: () => m.network_sort_interactions(), icon: <IconBarChart size={14} /> },
  { value: "strength", label: () => m.network_sort_strength(), icon: <IconStar size={14} /> },
  { value: "name", label: () => m.network_sort_name(), icon: <IconList size={14} /> },
] as const;

interface Props {
  search: NetworkSearch;
  update: (next: NetworkSearch) => void;
  suggest: SearchSuggestions | undefined;
  suggestions: FilterDeckProps["suggestions"];
  deckValue: DeckValue;
  inputRef: Ref<HTMLInputElement>;
  railOpen: boolean;
  onToggleRail: () => void;
  view: ViewMode;
  onViewChange: (view: ViewMode) => void;
}

/** The search and filter deck over the people, with the rail button, the sort and the view toggle. */
export function NetworkToolbar({
  search,
  update,
  suggest,
  suggestions,
  deckValue,
  inputRef,
  railOpen,
  onToggleRail,
  view,
  onViewChange,
}: Props) {
  const sortValue = search.sort ?? "interaction";
  const sortLabel = SORTS.find((s) => s.value === sortValue)?.label() ?? sortValue;
  return (
    <FilterDeck
      placeholder={m.page_network_search_placeholder()}
      suggestions={suggestions}
      roleOptions={(suggest?.roles ?? []).map((r) => ({ label: r.name, hint: formatCount(r.count) }))}
      value={deckValue}
      onChange={(value) => update(withFilters(search, value))}
      onSearch={(text) => update(withFilters(search, { search: text.trim() || undefined }))}
      inputRef={inputRef}
      searchSlot={
        <Button
          variant="secondary"
          size="lg"
          aria-expanded={railOpen}
          aria-controls="netzwerk-rail"
          aria-label={railOpen ? m.network_rail_hide() : m.network_rail_show()}
          title={railOpen ? m.network_rail_hide() : m.network_rail_show()}
          onClick={onToggleRail}
          icon={<IconPanelRight size={16} />}
        />
      }
      rightSlot={
        <>
          <Dropdown
            align="end"
            label={m.network_sort_label()}
            value={sortValue}
            options={SORTS.map((s) => ({ value: s.value, label: s.label(), icon: s.icon }))}
            onChange={(value) => update(withFilters(search, { sort: value as NetworkSearch["sort"] }))}
            trigger={
              <Button variant="secondary" size="sm" aria-label={`${m.network_sort_label()}: ${sortLabel}`}>
                <IconClock size={14} />
                {sortLabel}
                <IconChevronDown size={14} />
              </Button>
            }
          />
          <ViewToggle value={view} onChange={onViewChange} />
        </>
      }
    />
  );
}
