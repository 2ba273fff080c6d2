import type { ListsForSubject, PersonProfile } from "@pylo/contract";
import { ConnectionsCard, RecentInteractionsCard, SmartAlertsCard, TeamRelationsCard } from "./activity";
import { ExperienceCard, type StationChanges } from "./history";
import { ContactCard, type ContactCardProps } from "./ContactCard";
import { ListsCard, MetCard, RelationshipCard, UpcomingRow } from "./OverviewCards";
import { overviewSections } from "./personModel";
import styles from "./person.module.css";

interface Props extends Omit<ContactCardProps, "person"> {
  person: PersonProfile;
  lists: ListsForSubject["lists"] | undefined;
  listsLoading: boolean;
  onOpenList: (listId: string) => void;
  onSaveField: (field: "birthday" | "metNote" | "introducedBy", value: string | null) => void;
  saving: boolean;
  stations: StationChanges;
}

/** The overview tab: a main column of the person's details, then a grid of cards. */
export function PersonOverview({
  person,
  lists,
  listsLoading,
  onOpenList,
  onSaveField,
  saving,
  stations,
  ...contact
}: Props) {
  const show = overviewSections(person);
  return (
    <div className={styles.overview}>
      <div className={styles.mainColumn}>
        {show.birthday && (
          <UpcomingRow birthday={person.birthday} busy={saving} onSave={(value) => onSaveField("birthday", value)} />
        )}
        {show.contact && <ContactCard person={person} {...contact} />}
        <ExperienceCard stations={person.facts?.companies ?? []} changes={stations} />
        <ConnectionsCard person={person} />
      </div>
      <div className={styles.cardGrid}>
        <ListsCard lists={lists} loading={listsLoading} onOpen={onOpenList} />
        <TeamRelationsCard personId={person.id} />
        <RecentInteractionsCard person={person} />
        {person.sources.length > 0 && <RelationshipCard sources={person.sources} />}
        {show.met && (
          <MetCard metNote={person.metNote} introducedBy={person.introducedBy} busy={saving} onSave={onSaveField} />
        )}
        <SmartAlertsCard />
      </div>
    </div>
  );
}
