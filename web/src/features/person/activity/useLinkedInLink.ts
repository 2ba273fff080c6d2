import { isLinkedInProfileUrl, LINKEDIN_DOMAIN } from "@pylo/contract";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../../api";
import { toast } from "../../../kits/feedback/toast";
import { m } from "../../../messages";
import { openExternal } from "../../../platform";
import { linkedinProfileAddress } from "./activityModel";

/**
 * The LinkedIn row's state: edit mode, the edited text and the not-connected notice. It lives
 * with the profile page, so switching tabs keeps it.
 */
export function useLinkedInLink(personId: string, stored: string | null) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const [invalid, setInvalid] = useState(false);
  const [notConnected, setNotConnected] = useState(false);
  const [shownId, setShownId] = useState(personId);
  if (shownId !== personId) {
    setShownId(personId);
    setEditing(false);
    setInvalid(false);
    setNotConnected(false);
  }
  const queryClient = useQueryClient();

  const save = useMutation({
    mutationFn: (url: string | null) => apiClient.linkedin.setPersonLink({ personId, url }),
    onSuccess: async () => {
      toast.success(m.person_saved());
      setEditing(false);
      setNotConnected(false);
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.get.key() });
    },
    onError: (error) => toast.error(errorText(error, m.person_save_failed())),
  });

  const enrich = useMutation({
    mutationFn: () => apiClient.linkedin.enrichPerson({ personId }),
    onSuccess: (answer) => {
      setNotConnected(answer.notConnected);
      if (!answer.notConnected) toast.success(m.person_linkedin_enrich_queued());
    },
    onError: (error) => toast.error(errorText(error, m.person_save_failed())),
  });

  return {
    editing,
    draft,
    setDraft: (text: string) => {
      setDraft(text);
      setInvalid(false);
    },
    /** Set when the typed address is not a LinkedIn profile address; nothing is sent then. */
    invalidMessage: invalid ? m.person_linkedin_invalid({ domain: LINKEDIN_DOMAIN }) : null,
    notConnected,
    saving: save.isPending,
    enriching: enrich.isPending,
    edit: () => {
      setDraft(stored ?? "");
      setInvalid(false);
      setEditing(true);
    },
    cancel: () => {
      setDraft(stored ?? "");
      setInvalid(false);
      setEditing(false);
    },
    save: () => {
      if (!draft.trim()) return save.mutate(null);
      const url = linkedinProfileAddress(draft);
      if (url) save.mutate(url);
      else setInvalid(true);
    },
    enrich: () => enrich.mutate(),
    /** Opens only what passes the check again: an address stored before it existed may be anything. */
    open: () => {
      if (stored && isLinkedInProfileUrl(stored)) openExternal(stored);
    },
  };
}

export type LinkedInLink = ReturnType<typeof useLinkedInLink>;
