import { useNavigate } from "@tanstack/react-router";
import type { CompanyMember, ListDetail, PersonMember } from "@pylo/contract";
import { formatCount } from "../../messages";
import { CompanyTable } from "../../kits/tables/CompanyTable";
import { PeopleTable } from "../../kits/tables/PeopleTable";
import type { CardGroup } from "./boardModel";
import { companyRow, personRow } from "./membersModel";
import styles from "./board.module.css";

interface Props {
  list: ListDetail;
  groups: readonly CardGroup[];
  selected: ReadonlySet<string>;
  onSelected: (next: Set<string>) => void;
}

/** One section per group: its label and count, then its members as a table without pager or row menu. */
export function GroupedTables({ list, groups, selected, onSelected }: Props) {
  const navigate = useNavigate();
  const sharedIn = list.shared !== null;
  const byId = new Map<string, PersonMember | CompanyMember>(list.members.map((member) => [member.id, member]));
  const membersOf = <T,>(group: CardGroup) => group.cards.map((card) => byId.get(card.id) as T);

  return (
    <>
      {groups.map((group) => (
        <section key={group.key} className={styles.groupSection} aria-label={group.label}>
          <h3 className={styles.groupHeading}>
            {group.label}
            <span className={styles.columnCount}>{formatCount(group.cards.length)}</span>
          </h3>
          {list.subjectType === "company" ? (
            <CompanyTable
              companies={membersOf<CompanyMember>(group).map(companyRow)}
              selected={selected}
              onSelectedChange={onSelected}
              showRowMenu={false}
              onOpenCompany={
                sharedIn
                  ? undefined
                  : (companyId) => void navigate({ to: "/companies/$companyId", params: { companyId } })
              }
            />
          ) : (
            <PeopleTable
              people={membersOf<PersonMember>(group).map((p) => personRow(p, list.fields, list.can))}
              selected={selected}
              onSelectedChange={onSelected}
              showCompany
              showTags
              showRowMenu={false}
              onOpenPerson={
                sharedIn ? undefined : (personId) => void navigate({ to: "/personen/$personId", params: { personId } })
              }
            />
          )}
        </section>
      ))}
    </>
  );
}
