import { z } from "zod";

// Team management: members, single-use invitations, creating and leaving teams.

export const TeamMember = z.object({
  userId: z.string(),
  name: z.string(),
  email: z.string().optional(),
  role: z.enum(["owner", "member"]),
  isMe: z.boolean(),
});
export type TeamMember = z.infer<typeof TeamMember>;

export const TeamInvite = z.object({
  id: z.uuid(),
  token: z.string(),
  email: z.string().optional(),
  expiresAt: z.date(),
});
export type TeamInvite = z.infer<typeof TeamInvite>;

/**
 * The invitation's e-mail is only a note: local part, "@", and a domain with a dot inside it;
 * neither part holds a blank or a second "@".
 */
export function isInviteEmail(text: string): boolean {
  const at = text.indexOf("@");
  if (at <= 0 || /\s/.test(text) || text.indexOf("@", at + 1) !== -1) return false;
  const domain = text.slice(at + 1);
  const dot = domain.slice(1, -1).indexOf(".");
  return domain.length >= 3 && dot !== -1;
}

export const TeamInviteInput = z.object({
  email: z
    .string()
    .trim()
    .max(254)
    .refine(isInviteEmail, { message: "Bitte gib eine gültige E-Mail-Adresse ein." })
    .optional(),
});
export const TeamIdInput = z.object({ id: z.uuid() });
export const TeamCreateInput = z.object({ name: z.string().trim().min(2).max(120) });
export const TeamCreateResult = z.object({ id: z.uuid(), name: z.string() });
export const TeamLeaveInput = z.object({ accountId: z.uuid() });
export const TeamLeaveResult = z.object({ left: z.uuid() });

export const TeamAccount = z.object({
  accountId: z.uuid(),
  name: z.string(),
  kind: z.enum(["personal", "team"]),
  active: z.boolean(),
});
export type TeamAccount = z.infer<typeof TeamAccount>;

export const InvitationToken = z.object({ token: z.string().min(1).max(200) });

export const InvitationPreview = z.object({
  status: z.enum(["valid", "used", "expired"]),
  accountName: z.string(),
  role: z.enum(["owner", "member"]),
  expiresAt: z.date(),
});
export type InvitationPreview = z.infer<typeof InvitationPreview>;
