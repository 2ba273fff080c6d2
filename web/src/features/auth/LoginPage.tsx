import { Link, useSearch } from "@tanstack/react-router";
import { authClient, authErrorText } from "../../api";
import { safeRedirect } from "../../auth/safeRedirect";
import { LoginInput } from "@pylo/contract";
import { m } from "../../messages";
import { AuthLayout } from "./AuthLayout";
import { CredentialsForm, EmailField, PasswordField } from "./CredentialsForm";

const FIELD_MESSAGES = {
  email: m.auth_error_email,
  password: m.auth_error_password,
};

async function signIn(input: LoginInput): Promise<string | null> {
  const { error } = await authClient.signIn.email(input);
  if (!error) return null;
  return authErrorText(error, m.auth_login_failed());
}

export function LoginPage() {
  const { redirect } = useSearch({ from: "/login" });
  const target = safeRedirect(redirect) ?? "/";
  return (
    <AuthLayout
      title={m.auth_login_title()}
      subtitle={m.auth_login_subtitle()}
      footer={
        <>
          {m.auth_login_footer()}{" "}
          <Link to="/signup" search={{ redirect }}>
            {m.auth_login_footer_link()}
          </Link>
        </>
      }
    >
      <CredentialsForm
        name="LoginForm"
        schema={LoginInput}
        fieldMessages={FIELD_MESSAGES}
        send={signIn}
        submitLabel={m.auth_login_submit()}
        target={target}
      >
        {(errors) => (
          <>
            <EmailField error={errors.email} />
            <PasswordField autoComplete="current-password" error={errors.password} />
          </>
        )}
      </CredentialsForm>
    </AuthLayout>
  );
}
