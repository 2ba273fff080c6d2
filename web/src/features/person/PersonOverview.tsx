import type { PersonProfile } from "@pylo/contract";
import { ConnectionsCard, RecentInteractionsCard, SmartAlertsCard, TeamRelationsCard } from "./activity";
import { ExperienceCard, type StationChanges } from "./history";
import { ContactCard, type ContactCardProps } from "./ContactCard";
import { ListsCard, MetCard, RelationshipCard, UpcomingRow } from "./OverviewCards";
import { overviewSections } from "./personModel";
import styles from "./person.module.css";

type SaveField = (field: "birthday" | "metNote" | "introducedBy", value: string | null) => void;

interface Props extends Omit<ContactCardProps, "person"> {
  personId: string;
  /** Absent while the person is read: the cards that need no more than the id are shown already. */
  person: PersonProfile | undefined;
  onOpenList: (listId: string) => void;
  onSaveField: SaveField;
  saving: boolean;
  stations: StationChanges;
}

/** The overview tab: a main column of the person's details, then a grid of cards. */
export function PersonOverview({ personId, person, onOpenList, onSaveField, saving, stations, ...contact }: Props) {
  const show = person && overviewSections(person);
  return (
    <div className={styles.overview}>
      <div className={styles.mainColumn}>
        {person && show?.birthday && (
          <UpcomingRow birthday={person.birthday} busy={saving} onSave={(value) => onSaveField("birthday", value)} />
        )}
        {person && show?.contact && <ContactCard person={person} {...contact} />}
        {person && <ExperienceCard stations={person.facts?.companies ?? []} changes={stations} />}
        {person && <ConnectionsCard person={person} />}
      </div>
      <div className={styles.cardGrid}>
        <ListsCard personId={personId} onOpen={onOpenList} />
        <TeamRelationsCard personId={personId} />
        {person && <RecentInteractionsCard person={person} />}
        {person && person.sources.length > 0 && <RelationshipCard sources={person.sources} />}
        {person && show?.met && (
          <MetCard metNote={person.metNote} introducedBy={person.introducedBy} busy={saving} onSave={onSaveField} />
        )}
        <SmartAlertsCard />
      </div>
    </div>
  );
}
