import { useState } from "react";
import { chooseLocale, currentLocale, m, storedLocaleChoice, type LocaleChoice } from "../../messages";
import { Card, IconCheck } from "../../ui";
import styles from "./LanguageSettingsPage.module.css";

export function LanguageSettingsPage() {
  const [selected, setSelected] = useState(storedLocaleChoice);
  const options: { choice: LocaleChoice; label: string; detail?: string }[] = [
    {
      choice: "auto",
      label: m.settings_language_auto(),
      detail: m.settings_language_detected({ locale: currentLocale() }),
    },
    { choice: "de", label: m.settings_language_german() },
    { choice: "en", label: m.settings_language_english() },
  ];
  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.settings_language_title()}</h1>
      <p className={styles.hint}>{m.settings_language_hint()}</p>
      <Card>
        <div className={styles.options}>
          {options.map(({ choice, label, detail }) => {
            const isSelected = choice === selected;
            return (
              <button
                key={choice}
                type="button"
                className={isSelected ? `${styles.option} ${styles.selected}` : styles.option}
                aria-pressed={isSelected}
                onClick={() => {
                  setSelected(choice);
                  chooseLocale(choice);
                }}
              >
                <span className={styles.text}>
                  <span>{label}</span>
                  {detail ? <span className={styles.detail}>{detail}</span> : null}
                </span>
                {isSelected ? <IconCheck size={15} className={styles.check} /> : null}
              </button>
            );
          })}
        </div>
      </Card>
    </div>
  );
}
