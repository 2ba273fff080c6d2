import { useQuery } from "@tanstack/react-query";
import type { FieldDefinition, SubjectType } from "@pylo/contract";
import { memo, useCallback, useLayoutEffect, useMemo, useRef } from "react";
import { apiQueryUtils } from "../../api";
import { formatCount } from "../../messages";
import { ArchivedFieldsWarning, FilterBar, FilterChips } from "../../kits/filters/FilterBar";
import { FilterDeck, SearchStatusBar, type DeckValue } from "../../kits/filters/FilterDeck";
import {
  facetsOf,
  nameQueryOf,
  otherConditions,
  rolesOf,
  toFilterGroup,
  topConditions,
  withFacets,
  withNameQuery,
  withRoles,
  type FilterTree,
} from "../../kits/filters/filterTree";
import { chipColours, tagTone } from "../../kits/tagColours";

const NO_FIELDS: readonly FieldDefinition[] = [];

interface Props {
  subject: SubjectType;
  /** Undefined until known: the chips of conditions on them and their warnings wait for them. */
  fields: readonly FieldDefinition[] | undefined;
  value: FilterTree;
  onChange: (tree: FilterTree) => void;
  placeholder: string;
  /** The count the status line shows beside the search text. */
  count?: number;
  onSaveAsList?: () => void;
  saving?: boolean;
  /** The tag, company and role suggestions wait while this holds (the page's main answer is on its way). */
  holdSuggestions?: boolean;
}

/**
 * One filter tree edited through the facet deck (tags, companies, roles, name search) and, for
 * people, the condition builder for everything else, as the wizard and the workspace show it.
 */
export function RuleEditor(props: Props) {
  const { subject, fields, value, onChange, placeholder, count, onSaveAsList, saving, holdSuggestions } = props;
  // The page's handlers change with every render of the page; the deck gets stable ones, so that a
  // new count draws the status line alone.
  const handlers = useRef({ onChange, onSaveAsList });
  useLayoutEffect(() => {
    handlers.current = { onChange, onSaveAsList };
  });
  const change = useCallback((tree: FilterTree) => handlers.current.onChange(tree), []);
  const saveAsList = useCallback(() => handlers.current.onSaveAsList?.(), []);
  return (
    <>
      <RuleDeck
        subject={subject}
        fields={fields}
        value={value}
        onChange={change}
        placeholder={placeholder}
        onSaveAsList={onSaveAsList ? saveAsList : undefined}
        saving={saving}
        holdSuggestions={holdSuggestions}
      />
      <SearchStatusBar query={nameQueryOf(value)} count={count} onReset={() => onChange(withNameQuery(value, ""))} />
      {fields && <ArchivedFieldsWarning fields={fields} value={value} />}
    </>
  );
}

/** The facet deck with the condition builder and the chips of the other conditions. */
const RuleDeck = memo(function RuleDeck({
  subject,
  fields,
  value,
  onChange,
  placeholder,
  onSaveAsList,
  saving,
  holdSuggestions,
}: Omit<Props, "count">) {
  const suggest = useQuery({
    ...apiQueryUtils.search.suggest.queryOptions({ input: {} }),
    enabled: !holdSuggestions,
  });
  const suggestions = useMemo(
    () => ({
      tags: (suggest.data?.tags ?? []).map((t) => ({ label: t.name, ...chipColours(tagTone(t.color)) })),
      companies: (suggest.data?.companies ?? []).map((c) => ({ label: c.name })),
      lists: [],
    }),
    [suggest.data],
  );
  const facets = facetsOf(value);
  const deck: DeckValue = { ...facets, roles: rolesOf(value), lists: [] };
  const people = subject === "person";
  const onDeck = (next: DeckValue) =>
    onChange(
      withRoles(withFacets(value, { tags: next.tags, companies: next.companies }, ["tag", "company"]), next.roles),
    );
  const others = otherConditions(value);
  // Removing a chip keeps the facet and name conditions and the remaining chips.
  const onChips = (tree: FilterTree) => {
    const kept = topConditions(value).filter((c) => !others.includes(c));
    onChange(toFilterGroup([...kept, ...topConditions(tree)]));
  };
  return (
    <FilterDeck
      placeholder={placeholder}
      suggestions={suggestions}
      roleOptions={(suggest.data?.roles ?? []).map((r) => ({ label: r.name, hint: formatCount(r.count) }))}
      facets={people ? ["tags", "companies", "roles"] : ["tags", "companies"]}
      value={deck}
      onChange={onDeck}
      onSearch={(text) => onChange(withNameQuery(value, text))}
      extraControls={
        people && (
          <FilterBar
            fields={fields ?? NO_FIELDS}
            tags={(suggest.data?.tags ?? []).map((t) => t.name)}
            value={value}
            onChange={onChange}
            onSaveAsList={onSaveAsList}
            busy={saving}
            variant="controls"
          />
        )
      }
      extraChips={
        people && fields && others.length > 0 ? (
          <FilterChips fields={fields} value={toFilterGroup(others)} onChange={onChips} />
        ) : undefined
      }
    />
  );
});
