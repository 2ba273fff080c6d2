import { normalizeEmail, type EmailSuggestion, type PersonContactChange } from "@pylo/contract";
import type { ConfirmRequest } from "../../kits/feedback/confirm";
import { m } from "../../messages";

// Adding an address to a person: a mailbox another card holds merges that card in (where the
// server would merge it; a colleague's card keeps its address and nothing is asked), one a
// company holds moves to the person; both only after the user agreed.

export interface EmailFlowSteps {
  suggest: (q: string) => Promise<readonly EmailSuggestion[]>;
  confirm: (request: ConfirmRequest) => Promise<boolean>;
  addEmail: (email: string) => Promise<PersonContactChange>;
  claimCompanyEmail: (email: string) => Promise<PersonContactChange>;
}

export type EmailFlowResult =
  | { kind: "declined" }
  | { kind: "added"; change: PersonContactChange }
  | { kind: "claimed"; change: PersonContactChange };

export async function addEmailFlow(typed: string, steps: EmailFlowSteps): Promise<EmailFlowResult> {
  const key = normalizeEmail(typed);
  const holder = (await steps.suggest(key).catch(() => [])).find((s) => s.email === key);
  if (holder?.kind === "person" && holder.merges) {
    const yes = await steps.confirm({
      title: m.person_email_merge_title(),
      description: m.person_email_merge_body({ name: holder.ownerLabel }),
    });
    if (!yes) return { kind: "declined" };
  } else if (holder?.kind === "company") {
    const yes = await steps.confirm({
      title: m.person_email_claim_title(),
      description: m.person_email_claim_body(),
    });
    if (!yes) return { kind: "declined" };
    return { kind: "claimed", change: await steps.claimCompanyEmail(typed) };
  }
  return { kind: "added", change: await steps.addEmail(typed) };
}
