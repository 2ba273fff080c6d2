import type { LegalOrganisationListEntry } from "@pylo/contract";
import type { ReactNode } from "react";
import { counted, formatCount, m } from "../../messages";
import { Badge, Checkbox } from "../../ui";
import { useRowSelection, type Selection } from "../tables/useRowSelection";
import { seatText } from "./legalModel";
import tableStyles from "../tables/tables.module.css";
import styles from "./LegalCompanies.module.css";

interface Props {
  rows: readonly LegalOrganisationListEntry[];
  totalCount: number;
  selected: Selection;
  onSelectedChange: (next: Set<string>) => void;
  onOpen: (id: string) => void;
  footer: ReactNode;
}

// A press on these inside a row does its own thing, not open the organisation.
const OWN_CONTROLS = "input, button, a, [role='checkbox']";

/** Legal organisations in the table look; a press on a row opens the organisation. */
export function LegalCompanyTable({ rows, totalCount, selected, onSelectedChange, onOpen, footer }: Props) {
  const selection = useRowSelection({ selected, orderedIds: rows.map((r) => r.id), onSelectedChange });
  return (
    <div className={tableStyles.tableCard}>
      <div className={tableStyles.tableHeader}>{m.legal_count(counted(totalCount))}</div>
      <div className={tableStyles.tableScroll}>
        <table className={tableStyles.table}>
          <thead>
            <tr>
              <th className={tableStyles.checkCell}>
                <Checkbox
                  aria-label={m.table_select_all()}
                  checked={selection.allSelected}
                  onCheckedChange={selection.setAllVisible}
                />
              </th>
              <th>{m.legal_col_org()}</th>
              <th>{m.legal_col_form()}</th>
              <th>{m.legal_col_seat()}</th>
              <th>{m.legal_col_register()}</th>
              <th>{m.legal_col_brands()}</th>
              <th>{m.funding_tab()}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr
                key={row.id}
                className={styles.row}
                onPointerDown={selection.notePointerEvent}
                onClick={(event) => {
                  if (!(event.target as Element).closest(OWN_CONTROLS)) onOpen(row.id);
                }}
              >
                <td className={tableStyles.checkCell}>
                  <Checkbox
                    aria-label={m.table_select_row({ name: row.name })}
                    checked={selected.has(row.id)}
                    onCheckedChange={(checked) => selection.toggleRow(row.id, checked)}
                  />
                </td>
                <td>
                  <span className={styles.orgName}>
                    <strong>{row.name}</strong>
                    {row.recordStatus === "provisional" && (
                      <Badge tone="orange">{m.legal_company_badge_provisional()}</Badge>
                    )}
                  </span>
                </td>
                <td>{row.legalForm || "–"}</td>
                <td>{seatText(row.seatCity, row.seatCountry)}</td>
                <td>{row.registerNumber || "–"}</td>
                <td>{formatCount(row.brandCount)}</td>
                <td>{formatCount(row.fundingCount)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {footer}
    </div>
  );
}
