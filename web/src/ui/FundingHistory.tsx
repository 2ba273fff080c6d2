import { m } from "../messages";
import styles from "./FundingHistory.module.css";

export type FundingRound = {
  key: string;
  name: string;
  date: string;
  amount: string;
};

export type FundingHistoryProps = {
  /** Display texts, already formatted by the caller. */
  totalRaised: string;
  rounds: readonly FundingRound[];
};

export function FundingHistory({ totalRaised, rounds }: FundingHistoryProps) {
  return (
    <div className={styles.funding}>
      <div className={styles.head}>
        <span className={styles.total}>{totalRaised}</span>
        <span className={styles.totalLabel}>{m.funding_total_raised()}</span>
      </div>
      {rounds.length > 0 && (
        <ul className={styles.rounds}>
          {rounds.map((round) => (
            <li key={round.key} className={styles.round}>
              <span className={styles.name}>{round.name}</span>
              <span className={styles.date}>{round.date}</span>
              <span className={styles.amount}>{round.amount}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
