import { m } from "../../messages";
import { Card } from "../../ui";
import styles from "./ReportsPage.module.css";

/** Announces the reports that are still to come. */
export function ReportsPage() {
  return (
    <Card title={m.reports_title()} className={styles.card}>
      <p className={styles.text}>{m.reports_text()}</p>
    </Card>
  );
}
