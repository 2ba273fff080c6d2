import type { PersonProfile } from "@pylo/contract";
import { useQuery } from "@tanstack/react-query";
import { apiQueryUtils } from "../../api";
import { PersonHeader } from "../../kits/profile";
import { headerOwners } from "./personModel";
import type { usePersonActions } from "./usePersonActions";
import { usePersonLists } from "./usePersonPage";
import styles from "./person.module.css";

interface Props {
  person: PersonProfile;
  actions: ReturnType<typeof usePersonActions>;
  onOpenList: (listId: string) => void;
}

/** The header card; it reads the person's lists and the tags to suggest itself, so their answers redraw only it. */
export function ProfileHeader({ person, actions, onOpenList }: Props) {
  const tags = useQuery(apiQueryUtils.tags.list.queryOptions({ input: {} }));
  const lists = usePersonLists(person.id);
  const editable = person.can.edit;
  return (
    <PersonHeader
      displayName={person.displayName}
      imageUrl={person.imageUrl}
      primaryEmail={person.primaryEmail}
      phone={person.phones[0]?.phone}
      meetingsAll={person.meetingsAll}
      meetings90={person.meetings90}
      score={person.score}
      tags={person.tags}
      tagSuggestions={tags.data ?? []}
      onAddTag={actions.addTag}
      onRemoveTag={actions.removeTag}
      tagsBusy={actions.tagsBusy}
      owners={headerOwners(person.sources)}
      location={person.facts?.location}
      listChips={lists.data?.lists}
      onOpenList={onOpenList}
      onRename={editable ? (name) => actions.saveField("displayName", name) : undefined}
      renameBusy={actions.updateBusy}
    />
  );
}

/** The header card's place while the person is read. */
export function ProfileHeaderFrame() {
  return <section className={styles.headerFrame} aria-busy="true" />;
}
