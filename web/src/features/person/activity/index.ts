// The activity side of the person profile: the page frame places these in its cards and tabs and
// keeps the two hooks' state for as long as the profile is open.
export { ActivityTabPanel, type ActivityTab } from "./ActivityTabPanel";
export { ChatImportDialog } from "./ChatImportDialog";
export { LinkedInLinkRow } from "./LinkedInLinkRow";
export { ConnectionsCard, RecentInteractionsCard, SmartAlertsCard } from "./OverviewCards";
export { RestrictedNotice } from "./RestrictedNotice";
export { TeamRelationsCard } from "./TeamRelationsCard";
export { useChatImport, type ChatImport } from "./useChatImport";
export { useLinkedInLink, type LinkedInLink } from "./useLinkedInLink";
