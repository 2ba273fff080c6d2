import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import type { SubjectType } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import type { FilterTree } from "../../kits/filters/filterTree";
import { useDebounced } from "../../kits/useDebounced";

export type FillMode = "smart" | "manual" | "snapshot";
export type Step = 1 | 2 | 3;

export interface WizardErrors {
  name?: string;
  filter?: string;
}

export const PREVIEW_DELAY_MS = 300;

/** What "Liste erstellen" sends, or the errors that keep it from being sent. */
export function createInput(state: {
  name: string;
  description: string;
  subject: SubjectType;
  mode: FillMode;
  rule: FilterTree;
}): { errors: WizardErrors } | { input: Parameters<typeof apiClient.lists.create>[0] } {
  const name = state.name.trim();
  const withRule = state.mode !== "manual";
  const errors: WizardErrors = {
    ...(name ? {} : { name: m.lists_name_error() }),
    ...(withRule && !state.rule ? { filter: m.lists_filter_error() } : {}),
  };
  if (errors.name || errors.filter) return { errors };
  const description = state.description.trim();
  return {
    input: {
      name,
      subjectType: state.subject,
      ...(description ? { description } : {}),
      ...(withRule && state.rule ? { rule: state.rule } : {}),
      ...(state.mode === "snapshot" ? { snapshot: true } : {}),
    },
  };
}

/** The creation wizard's state, its rule preview and the create call. */
export function useCreateListWizard() {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [step, setStep] = useState<Step>(1);
  const [direction, setDirection] = useState<"forward" | "back">("forward");
  const [subject, setSubject] = useState<SubjectType | null>(null);
  const [mode, setMode] = useState<FillMode | null>(null);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [rule, setRuleState] = useState<FilterTree>(undefined);
  const [errors, setErrors] = useState<WizardErrors>({});

  const fields = useQuery(apiQueryUtils.lists.fields.queryOptions({ input: { subjectType: subject ?? "person" } }));

  // The preview follows the rule once it rests; an answer to an older rule is never shown.
  const previewing = step === 3 && mode !== "manual" && rule !== undefined;
  const settledRule = useDebounced(rule, PREVIEW_DELAY_MS);
  const preview = useQuery({
    ...apiQueryUtils.lists.previewRule.queryOptions({
      input: { subjectType: subject ?? "person", rule: settledRule ?? { op: "and", children: [] } },
    }),
    enabled: previewing && settledRule !== undefined && settledRule === rule,
    retry: false,
  });
  useEffect(() => {
    if (preview.error) toast.error(errorText(preview.error, m.lists_save_error()));
  }, [preview.error]);

  const create = useMutation({
    mutationFn: (input: Parameters<typeof apiClient.lists.create>[0]) => apiClient.lists.create(input),
    onSuccess: async (created) => {
      toast.success(
        m.lists_toast_created(),
        created.kind === "dynamic" ? { description: m.lists_toast_created_dynamic() } : undefined,
      );
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
      void navigate({ to: "/listen/$listId", params: { listId: created.id } });
    },
    onError: () => toast.error(m.lists_create_error()),
  });

  const go = (next: Step) => {
    setDirection(next > step ? "forward" : "back");
    setStep(next);
  };

  return {
    step,
    direction,
    subject,
    mode,
    name,
    description,
    rule,
    errors,
    fields: fields.data ?? [],
    preview: previewing && settledRule === rule && !preview.isFetching ? preview.data : undefined,
    previewPending: previewing && (settledRule !== rule || preview.isFetching),
    creating: create.isPending,
    chooseSubject(next: SubjectType) {
      setSubject(next);
      setRuleState(undefined);
      setErrors((e) => ({ ...e, filter: undefined }));
      go(2);
    },
    chooseMode(next: FillMode) {
      setMode(next);
      setErrors((e) => ({ ...e, filter: undefined }));
      go(3);
    },
    back: () => go(step === 3 ? 2 : 1),
    setName(text: string) {
      setName(text);
      setErrors((e) => ({ ...e, name: undefined }));
    },
    setDescription,
    setRule(next: FilterTree) {
      setRuleState(next);
      setErrors((e) => ({ ...e, filter: undefined }));
    },
    submit() {
      if (!subject || !mode) return;
      const result = createInput({ name, description, subject, mode, rule });
      if ("errors" in result) setErrors(result.errors);
      else create.mutate(result.input);
    },
  };
}

export type Wizard = ReturnType<typeof useCreateListWizard>;
