import { Link, useSearch } from "@tanstack/react-router";
import { authClient, authErrorText } from "../../api";
import { safeRedirect } from "../../auth/safeRedirect";
import { SignupInput } from "@pylo/contract";
import { m } from "../../messages";
import { TextField } from "../../ui";
import { AuthLayout } from "./AuthLayout";
import { CredentialsForm, EmailField, PasswordField } from "./CredentialsForm";

const FIELD_MESSAGES = {
  name: m.auth_error_name,
  email: m.auth_error_email,
  password: m.auth_error_password_short,
};

async function signUp(input: SignupInput): Promise<string | null> {
  const { error } = await authClient.signUp.email(input);
  if (!error) return null;
  return authErrorText(error, m.auth_signup_failed());
}

export function SignupPage() {
  const { redirect } = useSearch({ from: "/signup" });
  const target = safeRedirect(redirect) ?? "/";
  return (
    <AuthLayout
      title={m.auth_signup_title()}
      subtitle={m.auth_signup_subtitle()}
      footer={
        <>
          {m.auth_signup_footer()}{" "}
          <Link to="/login" search={{ redirect }}>
            {m.auth_signup_footer_link()}
          </Link>
        </>
      }
    >
      <CredentialsForm
        name="SignupForm"
        schema={SignupInput}
        fieldMessages={FIELD_MESSAGES}
        send={signUp}
        submitLabel={m.auth_signup_submit()}
        target={target}
      >
        {(errors) => (
          <>
            <TextField
              label={m.auth_field_name()}
              name="name"
              autoComplete="name"
              placeholder={m.auth_field_name_placeholder()}
              error={errors.name}
            />
            <EmailField error={errors.email} />
            <PasswordField autoComplete="new-password" hint={m.auth_signup_password_hint()} error={errors.password} />
          </>
        )}
      </CredentialsForm>
    </AuthLayout>
  );
}
