import { useEffect } from "react";
import { Toaster, toast } from "sonner";
import { IconAlertCircle, IconBell, IconCheck } from "../../ui";
import styles from "./toast.module.css";

export { toast };

// Kept for this tab only: another tab's next load must not say it.
const CARRIED_KEY = "pylo.toast.carried";

/**
 * A success toast for the page the coming reload brings: said on this page, it would be gone with
 * the page before anyone could read it.
 */
export function toastAfterReload(text: string): void {
  try {
    window.sessionStorage.setItem(CARRIED_KEY, text);
  } catch {
    toast.success(text);
  }
}

function takeCarriedToast(): string | null {
  try {
    const text = window.sessionStorage.getItem(CARRIED_KEY);
    window.sessionStorage.removeItem(CARRIED_KEY);
    return text;
  } catch {
    return null;
  }
}

/** The one toast host: bottom right, drawn with our own classes only. */
export function ToastHost() {
  // After the host's own toaster is listening (a child's effect runs first).
  useEffect(() => {
    const carried = takeCarriedToast();
    if (carried) toast.success(carried);
  }, []);
  return (
    <Toaster
      position="bottom-right"
      gap={8}
      offset={24}
      visibleToasts={3}
      duration={4000}
      icons={{
        success: <IconCheck size={16} />,
        error: <IconAlertCircle size={16} />,
        warning: <IconAlertCircle size={16} />,
        info: <IconBell size={16} />,
      }}
      toastOptions={{
        unstyled: true,
        classNames: {
          toast: styles.toast,
          title: styles.title,
          description: styles.description,
          icon: styles.icon,
          actionButton: styles.action,
          success: styles.success,
          error: styles.error,
          warning: styles.warning,
          info: styles.info,
        },
      }}
    />
  );
}
