import { useNavigate } from "@tanstack/react-router";
import { m } from "../../messages";
import { Button, IconArrowLeft, IconUserPlus, TextField } from "../../ui";
import { useAddContact } from "./useAddContact";
import styles from "./NewPersonPage.module.css";

/** Creates one person by hand from a name and one way to reach them; the profile takes the rest. */
export function NewPersonPage() {
  const navigate = useNavigate();
  const { form, set, errors, formError, busy, submit } = useAddContact();
  const toNetwork = () => void navigate({ to: "/netzwerk" });

  return (
    <div className={styles.page}>
      <button type="button" className={styles.back} onClick={toNetwork}>
        <IconArrowLeft size={16} />
        {m.add_contact_back()}
      </button>
      <section className={styles.panel} aria-labelledby="add-contact-title">
        <div className={styles.head}>
          <span className={styles.tile} aria-hidden="true">
            <IconUserPlus size={20} />
          </span>
          <div>
            <h1 id="add-contact-title" className={styles.title}>
              {m.add_contact_title()}
            </h1>
            <p className={styles.subtitle}>{m.add_contact_subtitle()}</p>
          </div>
        </div>
        <form className={styles.form} noValidate onSubmit={submit}>
          {formError && (
            <p role="alert" className={styles.formError}>
              {formError}
            </p>
          )}
          <div className={`${styles.row} ${styles.row1} ${styles.names}`}>
            <TextField
              label={m.add_contact_first_name()}
              autoFocus
              autoComplete="given-name"
              placeholder={m.add_contact_first_name_placeholder()}
              value={form.firstName}
              error={errors.firstName}
              onChange={(event) => set("firstName")(event.target.value)}
            />
            <TextField
              label={m.add_contact_last_name()}
              autoComplete="family-name"
              placeholder={m.add_contact_last_name_placeholder()}
              value={form.lastName}
              error={errors.lastName}
              onChange={(event) => set("lastName")(event.target.value)}
            />
          </div>
          <TextField
            className={`${styles.row} ${styles.row2}`}
            label={m.add_contact_email()}
            type="email"
            autoComplete="email"
            placeholder={m.add_contact_email_placeholder()}
            value={form.email}
            error={errors.email}
            onChange={(event) => set("email")(event.target.value)}
          />
          <TextField
            className={`${styles.row} ${styles.row3}`}
            label={m.add_contact_phone()}
            type="tel"
            autoComplete="tel"
            placeholder={m.add_contact_phone_placeholder()}
            value={form.phone}
            error={errors.phone}
            hint={errors.contact ? undefined : m.add_contact_phone_hint()}
            onChange={(event) => set("phone")(event.target.value)}
          />
          {errors.contact && (
            <p role="alert" className={styles.contactError}>
              {errors.contact}
            </p>
          )}
          <div className={`${styles.row} ${styles.row4} ${styles.buttons}`}>
            <Button variant="ghost" disabled={busy} onClick={toNetwork}>
              {m.add_contact_cancel()}
            </Button>
            <Button type="submit" icon={<IconUserPlus size={16} />} loading={busy}>
              {m.add_contact_submit()}
            </Button>
          </div>
        </form>
      </section>
    </div>
  );
}
