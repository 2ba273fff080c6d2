import type { LegalOrganisationListEntry } from "@pylo/contract";
import type { ReactNode } from "react";
import { counted, formatCount, m } from "../../messages";
import { Badge, Checkbox } from "../../ui";
import { useColumnFit, type ColumnSpec } from "../../kits/tables/columnFit";
import { SelectAllCell } from "../../kits/tables/RowCheckbox";
import { FittedTable } from "../../kits/tables/FittedTable";
import { useRowSelection, type Selection } from "../../kits/tables/useRowSelection";
import { seatText } from "./legalModel";
import tableStyles from "../../kits/tables/tables.module.css";
import styles from "./LegalCompanies.module.css";

interface Props {
  rows: readonly LegalOrganisationListEntry[];
  /** Unknown while counting: the header line waits for it. */
  totalCount?: number;
  selected: Selection;
  onSelectedChange: (next: Set<string>) => void;
  onOpen: (id: string) => void;
  footer: ReactNode;
}

// The counts go first, then the register; the seat stays longest beside the name.
const COLUMNS: ColumnSpec[] = [
  { key: "check", width: 40, rank: 0 },
  { key: "name", width: 220, rank: 0 },
  { key: "form", width: 130, rank: 4 },
  { key: "seat", width: 160, rank: 2 },
  { key: "register", width: 150, rank: 3 },
  { key: "brands", width: 90, rank: 5 },
  { key: "funding", width: 90, rank: 6 },
];

// A press on these inside a row does its own thing, not open the organisation.
const OWN_CONTROLS = "input, button, a, [role='checkbox']";

/** Legal organisations in the table look; a press on a row opens the organisation. */
export function LegalCompanyTable({ rows, totalCount, selected, onSelectedChange, onOpen, footer }: Props) {
  const selection = useRowSelection({ selected, orderedIds: rows.map((r) => r.id), onSelectedChange });
  const fit = useColumnFit(COLUMNS);
  const { shown } = fit;
  return (
    <div className={tableStyles.tableCard}>
      {totalCount !== undefined && <div className={tableStyles.tableHeader}>{m.legal_count(counted(totalCount))}</div>}
      <FittedTable fit={fit}>
        <thead>
          <tr>
            <SelectAllCell selection={selection} />
            <th>{m.legal_col_org()}</th>
            {shown.has("form") && <th>{m.legal_col_form()}</th>}
            {shown.has("seat") && <th>{m.legal_col_seat()}</th>}
            {shown.has("register") && <th>{m.legal_col_register()}</th>}
            {shown.has("brands") && <th>{m.legal_col_brands()}</th>}
            {shown.has("funding") && <th>{m.funding_tab()}</th>}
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
              {shown.has("form") && <td className={tableStyles.clip}>{row.legalForm || "–"}</td>}
              {shown.has("seat") && <td className={tableStyles.clip}>{seatText(row.seatCity, row.seatCountry)}</td>}
              {shown.has("register") && <td className={tableStyles.clip}>{row.registerNumber || "–"}</td>}
              {shown.has("brands") && <td>{formatCount(row.brandCount)}</td>}
              {shown.has("funding") && <td>{formatCount(row.fundingCount)}</td>}
            </tr>
          ))}
        </tbody>
      </FittedTable>
      {footer}
    </div>
  );
}
