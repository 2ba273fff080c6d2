import { keepPreviousData, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { UnmatchedAssignInput } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";

const MESSAGE_STEP = 50;

export function useConnectionDetail(connectionId: string) {
  const connections = useQuery(apiQueryUtils.connections.list.queryOptions({ input: {} }));
  const connection = connections.data?.find((c) => c.id === connectionId);
  const observations = useQuery(
    apiQueryUtils.connections.observations.queryOptions({ input: { connectedAccountId: connectionId, limit: 100 } }),
  );
  return { connection, observations };
}

export function useConnectionMessages(connectedAccountId: string) {
  const [steps, setSteps] = useState(1);
  const messages = useQuery({
    ...apiQueryUtils.whatsapp.listMessages.queryOptions({
      input: { connectedAccountId, limit: MESSAGE_STEP * steps, offset: 0 },
    }),
    placeholderData: keepPreviousData,
  });
  return { messages, loadMore: () => setSteps((n) => n + 1) };
}

export function useUnmatchedIdentities() {
  const queryClient = useQueryClient();
  const unmatched = useQuery(apiQueryUtils.whatsapp.listUnmatched.queryOptions({ input: { limit: 50, offset: 0 } }));
  const [editing, setEditing] = useState<string | null>(null);
  const [personId, setPersonId] = useState("");
  const [personIdError, setPersonIdError] = useState<string | null>(null);
  const stopEditing = () => {
    setEditing(null);
    setPersonId("");
    setPersonIdError(null);
  };
  const assign = useMutation({
    mutationFn: (externalIdentityId: string) =>
      apiClient.whatsapp.assignUnmatched({ externalIdentityId, personId: personId.trim() }),
    onSuccess: async () => {
      toast.success(m.connection_saved());
      stopEditing();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.whatsapp.listUnmatched.key() });
      // The identity's messages now carry the person too.
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.whatsapp.listMessages.key() });
    },
    onError: (error) => toast.error(errorText(error, m.connection_save_failed())),
  });
  return {
    unmatched,
    editing,
    personId,
    /** Why the typed id cannot be sent, shown at the field. */
    personIdError,
    setPersonId: (text: string) => {
      setPersonId(text);
      setPersonIdError(null);
    },
    edit: (id: string) => {
      setEditing(id);
      setPersonId("");
      setPersonIdError(null);
    },
    stopEditing,
    // The id is checked with the server's own rule, so that its reason shows at the field.
    assign: (id: string) => {
      if (UnmatchedAssignInput.shape.personId.safeParse(personId.trim()).success) assign.mutate(id);
      else setPersonIdError(m.connection_person_id_invalid());
    },
    assigning: assign.isPending,
  };
}
