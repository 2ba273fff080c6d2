import { CHAT_EXPORT_MAX_CHARS, chatExportFits } from "@pylo/contract";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../../api";
import { toast } from "../../../kits/feedback/toast";
import { formatCount, m } from "../../../messages";

// A file larger than this cannot hold an allowed text (at most four bytes a character); it is not read.
const MAX_FILE_BYTES = 4 * CHAT_EXPORT_MAX_CHARS;

const tooLarge = () => m.chat_import_too_large({ max: formatCount(CHAT_EXPORT_MAX_CHARS) });

/**
 * The chat-import dialog's state. It lives with the profile page: closing keeps the chosen file,
 * the name and the error; a successful import forgets the file.
 */
export function useChatImport(personId: string) {
  const [open, setOpen] = useState(false);
  const [file, setFile] = useState<{ name: string; text: string } | null>(null);
  const [ownName, setOwnName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [shownId, setShownId] = useState(personId);
  if (shownId !== personId) {
    // Another person on the same page (after a claim): nothing of the last one's import stays.
    setShownId(personId);
    setOpen(false);
    setFile(null);
    setOwnName("");
    setError(null);
  }
  const queryClient = useQueryClient();

  const run = useMutation({
    mutationFn: (text: string) =>
      apiClient.whatsapp.importChatExport({
        personId,
        text,
        ownName: ownName.trim(),
        timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone,
      }),
    onSuccess: async (answer) => {
      toast.success(m.chat_import_done({ count: formatCount(answer.created) }));
      setOpen(false);
      setFile(null);
      await Promise.all(
        [
          apiQueryUtils.people.get.key(),
          apiQueryUtils.people.list.key(),
          apiQueryUtils.people.conversation.key(),
          apiQueryUtils.me.teamRelations.key(),
        ].map((queryKey) => queryClient.invalidateQueries({ queryKey })),
      );
    },
    onError: (failure) => toast.error(errorText(failure, m.chat_import_failed())),
  });

  const choose = async (chosen: File) => {
    setError(null);
    if (chosen.size > MAX_FILE_BYTES) {
      setFile(null);
      setError(tooLarge());
      return;
    }
    try {
      setFile({ name: chosen.name, text: await chosen.text() });
    } catch {
      setFile(null);
      setError(m.chat_import_unreadable());
    }
  };

  const submit = () => {
    if (!file || file.text.trim() === "") setError(m.chat_import_no_file());
    else if (ownName.trim() === "") setError(m.chat_import_no_name());
    else if (!chatExportFits(file.text)) setError(tooLarge());
    else run.mutate(file.text);
  };

  return {
    open,
    show: () => setOpen(true),
    close: () => {
      if (!run.isPending) setOpen(false);
    },
    fileName: file?.name ?? null,
    choose,
    ownName,
    setOwnName,
    error,
    busy: run.isPending,
    submit,
  };
}

export type ChatImport = ReturnType<typeof useChatImport>;
