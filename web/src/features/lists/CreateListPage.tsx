import { Link } from "@tanstack/react-router";
import { m } from "../../messages";
import { Badge, Button, Card, IconBuilding, IconCheck, IconSparkles, IconUsers, TextField } from "../../ui";
import { ChoiceTile } from "./ChoiceTile";
import { RuleEditor } from "./RuleEditor";
import { RulePreview } from "./RulePreview";
import { useCreateListWizard, type Wizard } from "./useCreateListWizard";
import styles from "./wizard.module.css";

const TOTAL_STEPS = 3;

/** The three steps of creating a list: subject, fill mode, then name and rule. */
export function CreateListPage() {
  const wizard = useCreateListWizard();
  return (
    <div className={styles.page}>
      <Link to="/listen" className={styles.back}>
        {`← ${m.lists_back()}`}
      </Link>
      <div className={styles.wizard}>
        <p className={styles.stepLabel}>{m.lists_step({ current: String(wizard.step), total: String(TOTAL_STEPS) })}</p>
        <div key={wizard.step} className={`${styles.pane} ${wizard.direction === "back" ? styles.fromLeft : ""}`}>
          {wizard.step === 1 && <SubjectStep wizard={wizard} />}
          {wizard.step === 2 && <ModeStep wizard={wizard} />}
          {wizard.step === 3 && <NameStep wizard={wizard} />}
        </div>
      </div>
    </div>
  );
}

function SubjectStep({ wizard }: { wizard: Wizard }) {
  return (
    <>
      <h1 className={styles.stepTitle}>{m.lists_step1_title()}</h1>
      <p className={styles.hint}>{m.lists_step1_hint()}</p>
      <div className={styles.tiles}>
        <ChoiceTile
          icon={<IconUsers size={20} />}
          title={m.lists_subject_people()}
          text={m.lists_subject_people_hint()}
          chosen={wizard.subject === "person"}
          onChoose={() => wizard.chooseSubject("person")}
        />
        <ChoiceTile
          icon={<IconBuilding size={20} />}
          title={m.lists_subject_companies()}
          text={m.lists_subject_companies_hint()}
          chosen={wizard.subject === "company"}
          onChoose={() => wizard.chooseSubject("company")}
        />
      </div>
    </>
  );
}

function ModeStep({ wizard }: { wizard: Wizard }) {
  return (
    <>
      <h1 className={styles.stepTitle}>{m.lists_step2_title()}</h1>
      <div className={styles.tiles}>
        <ChoiceTile
          icon={<IconSparkles size={20} />}
          title={m.lists_mode_smart()}
          text={m.lists_mode_smart_hint()}
          badge={<Badge tone="purple">{m.lists_kind_smart()}</Badge>}
          chosen={wizard.mode === "smart"}
          onChoose={() => wizard.chooseMode("smart")}
        />
        <ChoiceTile
          icon={<IconUsers size={20} />}
          title={m.lists_mode_manual()}
          text={m.lists_mode_manual_hint()}
          chosen={wizard.mode === "manual"}
          onChoose={() => wizard.chooseMode("manual")}
        />
        <ChoiceTile
          icon={<IconCheck size={20} />}
          title={m.lists_mode_snapshot()}
          text={m.lists_mode_snapshot_hint()}
          chosen={wizard.mode === "snapshot"}
          onChoose={() => wizard.chooseMode("snapshot")}
        />
      </div>
      <div className={styles.actions}>
        <Button variant="ghost" onClick={wizard.back}>
          {m.lists_wizard_back()}
        </Button>
      </div>
    </>
  );
}

function NameStep({ wizard }: { wizard: Wizard }) {
  const withRule = wizard.mode !== "manual";
  const people = wizard.subject !== "company";
  return (
    <Card>
      <div className={styles.form}>
        <h1 className={styles.stepTitle}>{m.lists_step3_title()}</h1>
        <TextField
          label={m.lists_name()}
          placeholder={m.lists_name_placeholder()}
          value={wizard.name}
          error={wizard.errors.name}
          autoFocus
          onChange={(e) => wizard.setName(e.target.value)}
          // Enter creates only a manual list; with a rule the user is still choosing filters.
          onKeyDown={(e) => {
            if (e.key === "Enter" && !withRule) wizard.submit();
          }}
        />
        <TextField
          label={m.lists_description()}
          placeholder={m.lists_description_placeholder()}
          value={wizard.description}
          onChange={(e) => wizard.setDescription(e.target.value)}
        />
        {withRule && (
          <div className={styles.filterArea}>
            <p className={styles.hint}>
              {wizard.mode === "snapshot" ? m.lists_filter_hint_snapshot() : m.lists_filter_hint_smart()}
            </p>
            <RuleEditor
              subject={wizard.subject ?? "person"}
              fields={wizard.fields}
              value={wizard.rule}
              onChange={wizard.setRule}
              placeholder={people ? m.lists_search_people() : m.lists_search_companies()}
              count={wizard.preview?.count}
            />
            {wizard.errors.filter && (
              <p className={styles.error} role="alert">
                {wizard.errors.filter}
              </p>
            )}
            <RulePreview preview={wizard.preview} pending={wizard.previewPending} />
          </div>
        )}
        <div className={styles.actions}>
          <Button icon={<IconCheck size={16} />} loading={wizard.creating} onClick={wizard.submit}>
            {m.lists_create()}
          </Button>
          <Button variant="ghost" onClick={wizard.back}>
            {m.lists_wizard_back()}
          </Button>
        </div>
      </div>
    </Card>
  );
}
