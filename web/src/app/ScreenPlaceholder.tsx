import { m } from "../messages";
import styles from "./ScreenPlaceholder.module.css";

/** Stands in for a screen that is not built yet; names its route. */
export function ScreenPlaceholder({ route }: { route: string }) {
  return <p className={styles.placeholder}>{m.screen_placeholder({ route })}</p>;
}
