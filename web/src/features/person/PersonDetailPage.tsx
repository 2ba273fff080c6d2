import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { m } from "../../messages";
import { TabBar, useBack } from "../../ui";
import { ActivityTabPanel, ChatImportDialog, LinkedInLinkRow, useChatImport, useLinkedInLink } from "./activity";
import { useStationChanges, WorkedAtDialog } from "./history";
import { ProfileEditable } from "../../kits/profile";
import { ClaimBanner } from "./ClaimBanner";
import { PersonActionRow } from "./PersonActionRow";
import { PersonOverview } from "./PersonOverview";
import { ProfileHeader, ProfileHeaderFrame } from "./ProfileHeader";
import { personTabs } from "./personTabs";
import { useContactActions } from "./useContactActions";
import { usePersonActions } from "./usePersonActions";
import { usePersonPage, type PersonTab } from "./usePersonPage";
import styles from "./person.module.css";

const route = getRouteApi("/_app/personen_/$personId");

/**
 * One person: action row, claim banner, header card, tabs and the overview's cards. The frame
 * stands while the person is read, so that the answer only fills it.
 */
export function PersonDetailPage() {
  const { personId } = route.useParams();
  const navigate = useNavigate();
  const back = useBack("/netzwerk");
  const page = usePersonPage(personId);
  const actions = usePersonActions(personId);
  const contact = useContactActions(personId, page.setWorkedAtCompany);
  const stations = useStationChanges(personId);
  const openList = (listId: string) => void navigate({ to: "/listen/$listId", params: { listId } });
  const linkedin = useLinkedInLink(personId, page.person.data?.linkedinUrl ?? null);
  const chatImport = useChatImport(personId);

  const person = page.person.data;
  if (!person && !page.person.isPending) {
    return <p className={`${styles.state} ${styles.error}`}>{m.person_not_found()}</p>;
  }
  const editable = person?.can.edit ?? false;
  const claim = (claim: boolean) => actions.claim(claim ? personId : null);

  return (
    <ProfileEditable value={editable}>
      <div className={styles.page}>
        <PersonActionRow
          personId={personId}
          mayClaim={person?.can.claim}
          onBack={back}
          onClaim={claim}
          onChatImport={editable ? chatImport.show : undefined}
        />
        <ClaimBanner
          personId={personId}
          mayClaim={person?.can.claim}
          dismissed={page.claimDismissed}
          busy={actions.claimBusy}
          onClaim={claim}
          onDismiss={page.dismissClaim}
        />
        {person ? <ProfileHeader person={person} actions={actions} onOpenList={openList} /> : <ProfileHeaderFrame />}
        <TabBar tabs={personTabs(person?.counts)} active={page.tab} onChange={(key) => page.setTab(key as PersonTab)} />
        <div key={page.tab} role="tabpanel" className={styles.tabPanel}>
          {page.tab === "overview" ? (
            <PersonOverview
              personId={personId}
              person={person}
              linkedin={person && <LinkedInLinkRow url={person.linkedinUrl} link={linkedin} />}
              onOpenList={openList}
              onSaveField={actions.saveField}
              saving={actions.updateBusy}
              stations={stations}
              email={{
                add: contact.addEmail,
                remove: contact.removeEmail,
                setPrimary: contact.setPrimaryEmail,
                suggest: contact.suggestEmails,
              }}
              phone={{ add: contact.addPhone, remove: contact.removePhone }}
              attributes={{
                edit: actions.editAttribute,
                create: actions.createAttribute,
                busy: actions.attributeBusy,
                createBusy: actions.createAttributeBusy,
              }}
            />
          ) : (
            person && <ActivityTabPanel tab={page.tab} person={person} />
          )}
        </div>
        {person && <ChatImportDialog state={chatImport} personName={person.displayName} />}
        {person && page.workedAtCompany && (
          <WorkedAtDialog
            key={page.workedAtCompany}
            company={page.workedAtCompany}
            person={person.displayName}
            add={stations.add}
            onClose={() => page.setWorkedAtCompany(null)}
          />
        )}
      </div>
    </ProfileEditable>
  );
}
