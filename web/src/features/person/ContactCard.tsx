import type { PersonProfile, RecordField } from "@pylo/contract";
import type { ReactNode } from "react";
import { m } from "../../messages";
import { Card, FactGrid, IconBriefcase, IconBuilding, IconMapPin, type Fact } from "../../ui";
import type { AttributeDefinition } from "../../kits/filters/AddColumnButton";
import { EmailList, useProfileEditable, type EmailSuggestion } from "../../kits/profile";
import type { SuggestQuery } from "../../kits/useSuggestQuery";
import { currentCompany, contactTitle, hasFacts } from "./personModel";
import { PhoneList } from "./PhoneList";
import { RecordFields } from "./RecordFields";
import styles from "./person.module.css";

export interface ContactCardProps {
  person: PersonProfile;
  /** The LinkedIn row, the card's first item. */
  linkedin?: ReactNode;
  email: {
    add: (email: string) => void;
    remove: (id: string) => void;
    setPrimary: (id: string) => void;
    suggest: (q: string) => SuggestQuery<readonly EmailSuggestion[]>;
  };
  phone: { add: (phone: string) => void; remove: (id: string) => void };
  attributes: {
    edit: (field: RecordField) => void;
    create: (definition: AttributeDefinition) => void;
    busy: boolean;
    createBusy: boolean;
  };
}

function facts(person: PersonProfile): Fact[] {
  const company = currentCompany(person);
  return [
    ...(person.facts?.role
      ? [{ key: "role", icon: <IconBriefcase size={14} />, label: m.person_fact_role(), value: person.facts.role }]
      : []),
    ...(company
      ? [{ key: "company", icon: <IconBuilding size={14} />, label: m.person_fact_company(), value: company }]
      : []),
    ...(person.facts?.location
      ? [
          {
            key: "location",
            icon: <IconMapPin size={14} />,
            label: m.person_fact_location(),
            value: person.facts.location,
          },
        ]
      : []),
  ];
}

/**
 * About the person: facts, e-mail addresses, phone numbers and own attributes; only the facts
 * for a person seen through a shared list, whose contact details stay with the owner.
 */
export function ContactCard({ person, linkedin, email, phone, attributes }: ContactCardProps) {
  const known = hasFacts(person);
  const editable = useProfileEditable();
  if (person.accessLevel !== "full") {
    return <Card title={contactTitle(person)}>{known && <FactGrid facts={facts(person)} />}</Card>;
  }
  return (
    <Card title={contactTitle(person)}>
      <div className={styles.contact}>
        {linkedin}
        {known && <FactGrid facts={facts(person)} />}
        <div className={styles.section}>
          {(known || person.phones.length > 0) && <h3 className={styles.sectionTitle}>{m.person_card_emails()}</h3>}
          <EmailList
            emails={person.emails}
            onAdd={editable ? email.add : undefined}
            onRemove={editable ? email.remove : undefined}
            onSetPrimary={editable ? email.setPrimary : undefined}
            suggestEmails={email.suggest}
          />
        </div>
        <div className={styles.section}>
          <h3 className={styles.sectionTitle}>{m.person_phones()}</h3>
          <PhoneList
            phones={person.phones}
            onAdd={editable ? phone.add : undefined}
            onRemove={editable ? phone.remove : undefined}
          />
        </div>
        <RecordFields
          fields={person.recordFields}
          onEdit={attributes.edit}
          onCreate={attributes.create}
          busy={attributes.busy}
          createBusy={attributes.createBusy}
        />
      </div>
    </Card>
  );
}
