import { useMemo, useState, type DragEvent } from "react";
import { IMPORT_MAX_ROWS, type CustomFieldEntry, type ImportRow } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { EMPTY_CELL } from "../../kits/tables/PeopleTable";
import { Button, Card } from "../../ui";
import { buildImportRows, importableFields, type ColumnMapping } from "./csv";
import { useCsvFile } from "./useCsvFile";
import styles from "./board.module.css";

interface Props {
  fields: readonly CustomFieldEntry[];
  busy: boolean;
  onImport: (rows: ImportRow[]) => void;
  onClose: () => void;
}

const PREVIEW_ROWS = 3;

/** A CSV file chosen or dropped, its columns mapped to name, e-mail and attributes, then imported. */
export function ImportCard({ fields, busy, onImport, onClose }: Props) {
  const file = useCsvFile(fields);
  const [over, setOver] = useState(false);
  const built = useMemo(() => file.parsed && buildImportRows(file.parsed.rows, file.parsed.mapping), [file.parsed]);

  // Where the drop event carries the file, take it here; where it doesn't, the input's own drop sets its files.
  const drop = (event: DragEvent) => {
    setOver(false);
    const dropped = event.dataTransfer.files[0];
    if (!dropped) return;
    event.preventDefault();
    void file.take(dropped);
  };
  const start = () => {
    if (!file.parsed || !built) return;
    if (!file.parsed.mapping.includes("name")) return file.setError(m.csv_need_name());
    file.setError(null);
    onImport(built.rows);
  };

  return (
    <Card title={m.csv_title()}>
      {!file.parsed ? (
        // The input covers the whole area: the program's webview hands a file dropped from another program only to
        // a file input, never to a drop handler.
        <label className={styles.dropArea} data-over={over || undefined}>
          {m.csv_drop()}
          <input
            type="file"
            accept=".csv,text/csv"
            className={styles.dropInput}
            aria-label={m.csv_drop()}
            onDragOver={() => setOver(true)}
            onDragLeave={() => setOver(false)}
            onDrop={drop}
            onChange={(event) => {
              const chosen = event.target.files?.[0];
              event.target.value = "";
              if (chosen) void file.take(chosen);
            }}
          />
        </label>
      ) : (
        <MappingGrid
          rows={file.parsed.rows}
          mapping={file.parsed.mapping}
          fields={fields}
          onMapping={file.setMapping}
        />
      )}
      {built && built.left > 0 && (
        <p className={styles.warning}>
          {m.csv_left_out({ max: formatCount(IMPORT_MAX_ROWS), left: formatCount(built.left) })}
        </p>
      )}
      {file.error && (
        <p className={styles.danger} role="alert">
          {file.error}
        </p>
      )}
      <div className={styles.buttons}>
        {file.parsed && (
          <Button size="sm" loading={busy} onClick={start}>
            {m.csv_import({ rows: formatCount(file.parsed.rows.length - 1) })}
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={onClose}>
          {m.lists_cancel()}
        </Button>
      </div>
    </Card>
  );
}

interface GridProps {
  rows: readonly string[][];
  mapping: readonly ColumnMapping[];
  fields: readonly CustomFieldEntry[];
  onMapping: (column: number, mapping: ColumnMapping) => void;
}

function MappingGrid({ rows, mapping, fields, onMapping }: GridProps) {
  const [header, ...data] = rows;
  const preview = data.slice(0, PREVIEW_ROWS);
  return (
    <>
      <p className={styles.muted}>{m.csv_detected({ rows: formatCount(data.length) })}</p>
      <div className={styles.mappingGrid}>
        {header!.map((cell, i) => {
          const title = cell.trim() || m.csv_column({ n: String(i + 1) });
          return (
            <div key={i} className={styles.mappingColumn}>
              <div className={styles.mappingHeader} title={title}>
                {title}
              </div>
              <select
                className={styles.select}
                aria-label={m.csv_mapping_for({ column: title })}
                value={mapping[i]}
                onChange={(event) => onMapping(i, event.target.value as ColumnMapping)}
              >
                <option value="ignore">{m.csv_ignore()}</option>
                <option value="name">{m.csv_to_name()}</option>
                <option value="email">{m.csv_to_email()}</option>
                {importableFields(fields).map((f) => (
                  <option key={f.id} value={`field:${f.id}`}>
                    {f.label}
                  </option>
                ))}
              </select>
              {preview.map((row, r) => (
                <div key={r} className={styles.previewCell}>
                  {row[i]?.trim() || EMPTY_CELL}
                </div>
              ))}
            </div>
          );
        })}
      </div>
    </>
  );
}
