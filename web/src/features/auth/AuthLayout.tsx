import type { ReactNode } from "react";
import { LogoMark } from "../../ui";
import styles from "./AuthLayout.module.css";

export interface AuthLayoutProps {
  title: ReactNode;
  subtitle?: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
  cardClassName?: string;
}

/** The centred card of the sign-in, sign-up and invitation pages. */
export function AuthLayout({ title, subtitle, children, footer, cardClassName }: AuthLayoutProps) {
  return (
    <div className={styles.page}>
      <div className={[styles.card, cardClassName].filter(Boolean).join(" ")}>
        <header className={styles.head}>
          <LogoMark size={44} />
          <div>
            <h1 className={styles.title}>{title}</h1>
            {subtitle != null && subtitle !== "" && <p className={styles.subtitle}>{subtitle}</p>}
          </div>
        </header>
        {children}
      </div>
      {footer != null && <div className={styles.footer}>{footer}</div>}
    </div>
  );
}
