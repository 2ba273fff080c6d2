import { useCallback, useRef, useState, type PointerEvent, type ReactNode } from "react";
import { Dropdown, type DropdownOption } from "../../ui";

export interface RowMenuProps {
  /** The trigger's accessible name. */
  label: string;
  className?: string;
  /** The entries, asked for when the menu is mounted. */
  options: () => readonly DropdownOption[];
  onChange: (value: string) => void;
  align?: "start" | "center" | "end";
  children: ReactNode;
}

type Stage = "plain" | "mounted" | "opening";

/**
 * A table row's menu. A page shows fifty of them and the user opens one at most, so until the
 * trigger is pressed or focused it is a plain button that looks and reads like the closed menu's
 * trigger; the menu is mounted then, open when pressed, so that it behaves as it always would.
 */
export function RowMenu({ label, className, options, onChange, align = "end", children }: RowMenuProps) {
  const [stage, setStage] = useState<Stage>("plain");
  const refocus = useRef(false);
  // Focus mounts the menu, which puts a new trigger in the plain button's place: give it the focus.
  const takeFocus = useCallback((trigger: HTMLButtonElement | null) => {
    if (trigger && refocus.current) {
      refocus.current = false;
      trigger.focus();
    }
  }, []);

  if (stage === "plain") {
    const press = (event: PointerEvent<HTMLButtonElement>) => {
      // As the menu's own trigger does: the primary button without Ctrl opens it, and the trigger
      // does not take the focus, which the open menu takes.
      if (event.button !== 0 || event.ctrlKey) return;
      event.preventDefault();
      setStage("opening");
    };
    const focus = () => {
      refocus.current = true;
      setStage("mounted");
    };
    return (
      <button
        type="button"
        className={className}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={false}
        data-state="closed"
        onPointerDown={press}
        onFocus={focus}
      >
        {children}
      </button>
    );
  }
  return (
    <Dropdown
      align={align}
      options={options()}
      onChange={onChange}
      defaultOpen={stage === "opening"}
      trigger={
        <button ref={takeFocus} type="button" className={className} aria-label={label}>
          {children}
        </button>
      }
    />
  );
}
