import { Toaster, toast } from "sonner";
import { IconAlertCircle, IconBell, IconCheck } from "../../ui";
import styles from "./toast.module.css";

export { toast };

/** The one toast host: bottom right, drawn with our own classes only. */
export function ToastHost() {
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
