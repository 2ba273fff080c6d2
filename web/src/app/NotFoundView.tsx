import { Link, useLocation } from "@tanstack/react-router";
import { m } from "../messages";
import styles from "./NotFoundView.module.css";

/** Where an address of the client leads to no screen (a mistyped link, say): names it and leads back. */
export function NotFoundView() {
  const path = useLocation({ select: (location) => location.pathname });
  return (
    <section className={styles.notFound} data-not-found="">
      <h1 className={styles.title}>{m.page_not_found_title()}</h1>
      <p className={styles.hint}>{m.page_not_found_hint({ path })}</p>
      <Link to="/" className={styles.home}>
        {m.page_not_found_home()}
      </Link>
    </section>
  );
}
