import { useState, type FormEvent, type ReactNode } from "react";
import type { z } from "zod";
import { m } from "../../messages";
import { Button, Divider, TextField } from "../../ui";
import { loadAsNewPage } from "../../kits/loadAsNewPage";
import { firstFieldErrors, formText, type FieldErrors } from "./authForm";
import { GoogleButton } from "./GoogleButton";
import styles from "./authForm.module.css";

export interface CredentialsFormProps<K extends string, T> {
  /** The form's name, which the desktop program's tests look for. */
  name: string;
  schema: z.ZodType<T>;
  /** One message per field; the fields read from the form are exactly these. */
  fieldMessages: Record<K, () => string>;
  /** Sends the checked input; resolves to the text to show above the fields, or null on success. */
  send: (input: T) => Promise<string | null>;
  submitLabel: string;
  /** Where a successful sign-in or sign-up goes. */
  target: string;
  children: (fieldErrors: FieldErrors<K>) => ReactNode;
}

/** The e-mail form of the sign-in and sign-up pages: checks, sends, shows the answer's error. */
export function CredentialsForm<K extends string, T>({
  name,
  schema,
  fieldMessages,
  send,
  submitLabel,
  target,
  children,
}: CredentialsFormProps<K, T>) {
  const [formError, setFormError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<FieldErrors<K>>({});
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = event.currentTarget;
    setFormError(null);
    const fields = Object.keys(fieldMessages).map((field) => [field, formText(form, field)]);
    const parsed = schema.safeParse(Object.fromEntries(fields));
    if (!parsed.success) {
      setFieldErrors(firstFieldErrors(parsed.error.issues, fieldMessages));
      return;
    }
    setFieldErrors({});
    setBusy(true);
    try {
      const error = await send(parsed.data);
      if (error !== null) {
        setFormError(error);
        setBusy(false);
        return;
      }
      loadAsNewPage(target);
    } catch {
      // No answer at all: the server is down or out of reach, which the user can check.
      setFormError(m.auth_unreachable());
      setBusy(false);
    }
  };

  return (
    <form className={styles.form} name={name} noValidate onSubmit={submit}>
      {formError && (
        <p role="alert" className={styles.formError}>
          {formError}
        </p>
      )}
      {children(fieldErrors)}
      <Button type="submit" size="lg" fullWidth loading={busy}>
        {submitLabel}
      </Button>
      <Divider label={m.auth_divider_or()} />
      <GoogleButton target={target} />
    </form>
  );
}

export function EmailField({ error }: { error?: string }) {
  return (
    <TextField
      label={m.auth_field_email()}
      name="email"
      type="email"
      autoComplete="email"
      placeholder={m.auth_field_email_placeholder()}
      error={error}
    />
  );
}

export function PasswordField({
  autoComplete,
  hint,
  error,
}: {
  autoComplete: "current-password" | "new-password";
  hint?: string;
  error?: string;
}) {
  return (
    <TextField
      label={m.auth_field_password()}
      name="password"
      type="password"
      autoComplete={autoComplete}
      placeholder="••••••••"
      hint={hint}
      error={error}
    />
  );
}
