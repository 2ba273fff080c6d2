import type { PersonCreateInput } from "@pylo/contract";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState, type FormEvent } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { checkContact, createdMessage, type ContactErrors, type ContactForm } from "./addContactRules";

const EMPTY: ContactForm = { firstName: "", lastName: "", email: "", phone: "" };

/** The add-contact form: its values, errors and the create call that opens the person afterwards. */
export function useAddContact() {
  const [form, setForm] = useState<ContactForm>(EMPTY);
  const [errors, setErrors] = useState<ContactErrors>({});
  const [formError, setFormError] = useState<string | null>(null);
  const queryClient = useQueryClient();
  const navigate = useNavigate();

  const create = useMutation({
    mutationFn: (input: PersonCreateInput) => apiClient.people.create(input),
    onSuccess: async (answer) => {
      toast.success(createdMessage(answer));
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.list.key() }),
        queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.total.key() }),
      ]);
      void navigate({ to: "/personen/$personId", params: { personId: answer.id } });
    },
    onError: (error) => setFormError(errorText(error, m.add_contact_failed())),
  });

  const set = (field: keyof ContactForm) => (value: string) => setForm((current) => ({ ...current, [field]: value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const checked = checkContact(form);
    setErrors(checked.errors);
    setFormError(null);
    if (checked.input) create.mutate(checked.input);
  };

  return { form, set, errors, formError, busy: create.isPending, submit };
}
