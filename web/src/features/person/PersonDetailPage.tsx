import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { m } from "../../messages";
import { TabBar, useBack } from "../../ui";
import { ActivityTabPanel, ChatImportDialog, LinkedInLinkRow, useChatImport, useLinkedInLink } from "./activity";
import { useStationChanges, WorkedAtDialog } from "./history";
import { PersonHeader, ProfileEditable } from "../../kits/profile";
import { ClaimBanner } from "./ClaimBanner";
import { PersonActionRow } from "./PersonActionRow";
import { PersonOverview } from "./PersonOverview";
import { headerOwners } from "./personModel";
import { personTabs } from "./personTabs";
import { useContactActions } from "./useContactActions";
import { usePersonActions } from "./usePersonActions";
import { usePersonPage, type PersonTab } from "./usePersonPage";
import styles from "./person.module.css";

const route = getRouteApi("/_app/personen_/$personId");

/** One person: action row, claim banner, header card, tabs and the overview's cards. */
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

  if (page.person.isPending) return <p className={styles.state}>{m.page_loading()}</p>;
  const person = page.person.data;
  if (!person) return <p className={`${styles.state} ${styles.error}`}>{m.person_not_found()}</p>;
  const isMe = page.claim === "mine";
  const editable = person.can.edit;
  // Taking back one's own card is always possible; claiming one needs the server's leave.
  const canClaim = isMe || person.can.claim;

  return (
    <ProfileEditable value={editable}>
      <div className={styles.page}>
        <PersonActionRow
          isMe={isMe}
          onBack={back}
          onClaim={canClaim ? (claim) => actions.claim(claim ? personId : null) : undefined}
          onChatImport={editable ? chatImport.show : undefined}
        />
        {page.showClaimBanner && canClaim && (
          <ClaimBanner
            isMe={isMe}
            busy={actions.claimBusy}
            onClaim={(claim) => actions.claim(claim ? personId : null)}
            onDismiss={page.dismissClaim}
          />
        )}
        <PersonHeader
          displayName={person.displayName}
          imageUrl={person.imageUrl}
          primaryEmail={person.primaryEmail}
          phone={person.phones[0]?.phone}
          meetingsAll={person.meetingsAll}
          meetings90={person.meetings90}
          score={person.score}
          tags={person.tags}
          tagSuggestions={page.tagSuggestions}
          onAddTag={actions.addTag}
          onRemoveTag={actions.removeTag}
          tagsBusy={actions.tagsBusy}
          owners={headerOwners(person.sources)}
          location={person.facts?.location}
          listChips={page.lists.data?.lists}
          onOpenList={openList}
          onRename={editable ? (name) => actions.saveField("displayName", name) : undefined}
          renameBusy={actions.updateBusy}
        />
        <TabBar tabs={personTabs(person.counts)} active={page.tab} onChange={(key) => page.setTab(key as PersonTab)} />
        <div key={page.tab} role="tabpanel" className={styles.tabPanel}>
          {page.tab === "overview" ? (
            <PersonOverview
              person={person}
              linkedin={<LinkedInLinkRow url={person.linkedinUrl} link={linkedin} />}
              lists={page.lists.data?.lists}
              listsLoading={page.lists.isLoading}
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
            <ActivityTabPanel tab={page.tab} person={person} />
          )}
        </div>
        <ChatImportDialog state={chatImport} personName={person.displayName} />
        {page.workedAtCompany && (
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
