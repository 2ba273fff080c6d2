import { isValidContactEmail, type PersonCreateInput } from "@pylo/contract";
import { m } from "../../messages";

export interface ContactForm {
  firstName: string;
  lastName: string;
  email: string;
  phone: string;
}

export type ContactErrors = Partial<Record<keyof ContactForm | "contact", string>>;

const MIN_PHONE = 3;

/**
 * Every error of the form at once, or the create input. The address is checked with the rule the
 * server applies, so what passes here is never refused there.
 */
export function checkContact(form: ContactForm): { errors: ContactErrors; input?: PersonCreateInput } {
  const v = {
    firstName: form.firstName.trim(),
    lastName: form.lastName.trim(),
    email: form.email.trim(),
    phone: form.phone.trim(),
  };
  const errors: ContactErrors = {};
  if (!v.firstName) errors.firstName = m.add_contact_error_first_name();
  if (!v.lastName) errors.lastName = m.add_contact_error_last_name();
  if (v.email && !isValidContactEmail(v.email)) errors.email = m.add_contact_error_email();
  if (v.phone && v.phone.length < MIN_PHONE) errors.phone = m.add_contact_error_phone();
  if (!v.email && !v.phone) errors.contact = m.add_contact_error_contact();
  if (Object.keys(errors).length > 0) return { errors };
  return {
    errors,
    input: {
      displayName: `${v.firstName} ${v.lastName}`.trim(),
      ...(v.email ? { email: v.email } : {}),
      ...(v.phone ? { phone: v.phone } : {}),
    },
  };
}

/** The toast after a successful create, by what the server found. */
export function createdMessage(answer: { displayName: string; matched: boolean; claimed: boolean }): string {
  const name = answer.displayName;
  if (!answer.matched) return m.add_contact_created({ name });
  return answer.claimed ? m.add_contact_claimed({ name }) : m.add_contact_known({ name });
}
