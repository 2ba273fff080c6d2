import * as CheckboxPrimitive from "@radix-ui/react-checkbox";
import { useId, type MouseEvent, type ReactNode } from "react";
import { IconCheck } from "./icons";
import styles from "./Checkbox.module.css";

export type CheckboxProps = {
  label?: ReactNode;
  checked?: boolean;
  defaultChecked?: boolean;
  onCheckedChange?: (checked: boolean) => void;
  /** The tables read the Shift key from it. */
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  disabled?: boolean;
  name?: string;
  value?: string;
  id?: string;
  /** Names the box when the label is empty (tables). */
  "aria-label"?: string;
  className?: string;
};

export function Checkbox({
  label,
  checked,
  defaultChecked,
  onCheckedChange,
  onClick,
  disabled,
  name,
  value,
  id,
  "aria-label": ariaLabel,
  className,
}: CheckboxProps) {
  const ownId = useId();
  const boxId = id ?? ownId;
  const hasLabel = label != null && label !== "";
  return (
    <span className={[styles.root, disabled && styles.disabled, className].filter(Boolean).join(" ")}>
      <CheckboxPrimitive.Root
        id={boxId}
        className={styles.box}
        checked={checked}
        defaultChecked={defaultChecked}
        onCheckedChange={onCheckedChange && ((state) => onCheckedChange(state === true))}
        onClick={onClick}
        disabled={disabled}
        name={name}
        value={value}
        aria-label={ariaLabel}
      >
        <CheckboxPrimitive.Indicator className={styles.indicator}>
          <IconCheck size={12} />
        </CheckboxPrimitive.Indicator>
      </CheckboxPrimitive.Root>
      {hasLabel && (
        <label htmlFor={boxId} className={styles.label}>
          {label}
        </label>
      )}
    </span>
  );
}
