import { Component, type ErrorInfo, type ReactNode } from "react";
import styles from "./ConnectedAccountsPage.module.css";

interface Props {
  title: string;
  children: ReactNode;
}

interface State {
  error: Error | null;
}

/** Keeps one failing panel from taking the page down; the box stays until the page is left. */
export class PanelErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Settings panel error:", error, info.componentStack);
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <section className={styles.panelError} role="alert">
        <h2>{this.props.title}</h2>
        <p>{this.state.error.message}</p>
      </section>
    );
  }
}
