import { useId, useState, type InputHTMLAttributes, type ReactNode, type Ref } from "react";
import { m } from "../messages";
import { IconEye, IconEyeOff } from "./icons";
import a11y from "./a11y.module.css";
import styles from "./TextField.module.css";

export type TextFieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "className"> & {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  /** Sits at the right end of the label row (e.g. a "forgot password" link). */
  labelAction?: ReactNode;
  hideLabel?: boolean;
  className?: string;
  ref?: Ref<HTMLInputElement>;
};

export function TextField({
  label,
  hint,
  error,
  labelAction,
  hideLabel = false,
  type = "text",
  className,
  id,
  ref,
  ...inputProps
}: TextFieldProps) {
  const ownId = useId();
  const inputId = id ?? ownId;
  const messageId = `${inputId}-message`;
  const [revealed, setRevealed] = useState(false);
  const isPassword = type === "password";
  const hasError = error != null && error !== false && error !== "";
  const message = hasError ? error : hint;
  const hasMessage = message != null && message !== false && message !== "";
  const describedBy = [inputProps["aria-describedby"], hasMessage && messageId].filter(Boolean).join(" ");

  return (
    <div className={[styles.field, className].filter(Boolean).join(" ")}>
      <div className={hideLabel ? a11y.srOnly : styles.labelRow}>
        <label htmlFor={inputId} className={styles.label}>
          {label}
        </label>
        {labelAction != null && !hideLabel && <span className={styles.labelAction}>{labelAction}</span>}
      </div>
      <div className={styles.control}>
        <input
          {...inputProps}
          ref={ref}
          id={inputId}
          type={isPassword && revealed ? "text" : type}
          className={[styles.input, isPassword && styles.withToggle].filter(Boolean).join(" ")}
          aria-invalid={hasError || undefined}
          aria-describedby={describedBy || undefined}
        />
        {isPassword && (
          <button
            type="button"
            className={styles.toggle}
            onClick={() => setRevealed((shown) => !shown)}
            aria-label={revealed ? m.ui_password_hide() : m.ui_password_show()}
          >
            {revealed ? <IconEyeOff size={16} /> : <IconEye size={16} />}
          </button>
        )}
      </div>
      {hasError ? (
        <p id={messageId} role="alert" className={styles.error}>
          {error}
        </p>
      ) : (
        hasMessage && (
          <p id={messageId} className={styles.hint}>
            {hint}
          </p>
        )
      )}
    </div>
  );
}
