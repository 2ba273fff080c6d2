import { useMutation, useQuery } from "@tanstack/react-query";
import { useParams } from "@tanstack/react-router";
import { apiClient, apiQueryUtils } from "../../api";
import type { InvitationPreview } from "@pylo/contract";
import { formatExpiryDate, m } from "../../messages";
import { Button } from "../../ui";
import { AuthLayout } from "./AuthLayout";
import { loadAsNewPage } from "../../kits/loadAsNewPage";
import { classifyInvitationError } from "./classifyInvitationError";
import styles from "./InvitationPage.module.css";

export type InvitationState =
  { state: "loading" | "preview" | "accepting" | "success" | "expired" | "used" } | { state: "error"; message: string };

interface Progress {
  preview: { data?: InvitationPreview; error: unknown };
  accept: { succeeded: boolean; pending: boolean; error: unknown };
}

/** The first state that applies: what the acceptance did, then what the preview said. */
export function invitationState({ preview, accept }: Progress): InvitationState {
  if (accept.succeeded) return { state: "success" };
  if (accept.pending) return { state: "accepting" };
  if (accept.error) return classifyInvitationError(accept.error);
  if (preview.error) return classifyInvitationError(preview.error);
  if (preview.data) {
    if (preview.data.status === "used") return { state: "used" };
    if (preview.data.status === "expired") return { state: "expired" };
    return { state: "preview" };
  }
  return { state: "loading" };
}

export function InvitationPage() {
  const { token } = useParams({ from: "/einladung/$token" });
  const preview = useQuery(apiQueryUtils.team.preview.queryOptions({ input: { token } }));
  const accept = useMutation({ mutationFn: () => apiClient.team.accept({ token }) });
  const current = invitationState({
    preview: { data: preview.data, error: preview.error },
    accept: { succeeded: accept.isSuccess, pending: accept.isPending, error: accept.error },
  });
  const teamName = accept.data?.accountName ?? preview.data?.accountName;
  const subtitle =
    current.state === "loading" ? m.invitation_checking() : current.state === "success" ? undefined : teamName;

  return (
    <AuthLayout title={m.invitation_title()} subtitle={subtitle} cardClassName={styles.enter}>
      <div key={current.state} className={styles.body}>
        <InvitationBody current={current} preview={preview.data} teamName={teamName} onJoin={() => accept.mutate()} />
      </div>
    </AuthLayout>
  );
}

function InvitationBody({
  current,
  preview,
  teamName,
  onJoin,
}: {
  current: InvitationState;
  preview: InvitationPreview | undefined;
  teamName: string | undefined;
  onJoin: () => void;
}) {
  switch (current.state) {
    case "loading":
      return <p className={styles.meta}>{m.invitation_checking()}</p>;
    case "preview":
    case "accepting":
      return (
        <>
          {preview?.role && (
            <p className={styles.meta}>
              {m.invitation_role({
                role: preview.role === "owner" ? m.invitation_role_owner() : m.invitation_role_member(),
              })}
            </p>
          )}
          {preview?.expiresAt && (
            <p className={styles.meta}>{m.invitation_expires({ date: formatExpiryDate(preview.expiresAt) })}</p>
          )}
          <p className={styles.meta}>{m.invitation_hint()}</p>
          <Button fullWidth loading={current.state === "accepting"} onClick={onJoin}>
            {m.invitation_join()}
          </Button>
        </>
      );
    case "success":
      return (
        <>
          <p>{m.invitation_success({ name: teamName || m.team_title() })}</p>
          <Button fullWidth onClick={() => loadAsNewPage("/netzwerk")}>
            {m.invitation_go_to_team()}
          </Button>
        </>
      );
    case "expired":
      return <p className={styles.error}>{m.invitation_expired()}</p>;
    case "used":
      return <p className={styles.error}>{m.invitation_used()}</p>;
    case "error":
      return <p className={styles.error}>{current.message || m.invitation_failed()}</p>;
  }
}
