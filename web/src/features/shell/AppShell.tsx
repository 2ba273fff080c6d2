import { Outlet, useLocation } from "@tanstack/react-router";
import { Fragment } from "react";
import { SignOutButton } from "../auth/SignOutButton";
import styles from "./AppShell.module.css";

/** The signed-in frame around every screen. Keyed by path: a new path mounts its screen afresh. */
export function AppShell() {
  const pathname = useLocation({ select: (location) => location.pathname });
  return (
    <>
      <main className={styles.main}>
        <Fragment key={pathname}>
          <Outlet />
        </Fragment>
      </main>
      <SignOutButton className={styles.signOut} />
    </>
  );
}
