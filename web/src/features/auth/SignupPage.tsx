import { Link, useSearch } from "@tanstack/react-router";
import { useState, type FormEvent } from "react";
import { authClient } from "../../api";
import { safeRedirect } from "../../auth/safeRedirect";
import { SignupInput } from "../../contract";
import { m } from "../../messages";
import { Button } from "../../ui/Button";
import { Divider } from "../../ui/Divider";
import { TextField } from "../../ui/TextField";
import { AuthLayout } from "./AuthLayout";
import { firstFieldErrors, formText, loadAsNewPage, type FieldErrors } from "./authForm";
import { GoogleButton } from "./GoogleButton";
import styles from "./authForm.module.css";

type Field = "name" | "email" | "password";
const FIELD_MESSAGES: Record<Field, () => string> = {
  name: m.auth_error_name,
  email: m.auth_error_email,
  password: m.auth_error_password_short,
};

export function SignupPage() {
  const { redirect } = useSearch({ from: "/signup" });
  const target = safeRedirect(redirect) ?? "/";
  return (
    <AuthLayout
      title={m.auth_signup_title()}
      subtitle={m.auth_signup_subtitle()}
      footer={
        <>
          {m.auth_signup_footer()} <Link to="/login" search={{ redirect }}>{m.auth_signup_footer_link()}</Link>
        </>
      }
    >
      <SignupForm target={target} />
    </AuthLayout>
  );
}

function SignupForm({ target }: { target: string }) {
  const [formError, setFormError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<FieldErrors<Field>>({});
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = event.currentTarget;
    setFormError(null);
    const parsed = SignupInput.safeParse({
      name: formText(form, "name"),
      email: formText(form, "email"),
      password: formText(form, "password"),
    });
    if (!parsed.success) {
      setFieldErrors(firstFieldErrors(parsed.error.issues, FIELD_MESSAGES));
      return;
    }
    setFieldErrors({});
    setBusy(true);
    try {
      const { error } = await authClient.signUp.email(parsed.data);
      if (error) {
        setFormError(error.message || m.auth_signup_failed());
        setBusy(false);
        return;
      }
      loadAsNewPage(target);
    } catch {
      // No answer at all: the form only leaves its busy state.
      setBusy(false);
    }
  };

  return (
    <form className={styles.form} name="SignupForm" noValidate onSubmit={submit}>
      {formError && (
        <p role="alert" className={styles.formError}>
          {formError}
        </p>
      )}
      <TextField
        label={m.auth_field_name()}
        name="name"
        autoComplete="name"
        placeholder={m.auth_field_name_placeholder()}
        error={fieldErrors.name}
      />
      <TextField
        label={m.auth_field_email()}
        name="email"
        type="email"
        autoComplete="email"
        placeholder={m.auth_field_email_placeholder()}
        error={fieldErrors.email}
      />
      <TextField
        label={m.auth_field_password()}
        name="password"
        type="password"
        autoComplete="new-password"
        placeholder="••••••••"
        hint={m.auth_signup_password_hint()}
        error={fieldErrors.password}
      />
      <Button type="submit" size="lg" fullWidth loading={busy}>
        {m.auth_signup_submit()}
      </Button>
      <Divider label={m.auth_divider_or()} />
      <GoogleButton target={target} />
    </form>
  );
}
