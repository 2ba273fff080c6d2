// The profile widgets the company and person profiles share.
export { ConnectionsList, type Connection } from "./ConnectionsList";
export { DetailRows, type DetailRow } from "./DetailRows";
export { EmailList, type EmailSuggestion } from "./EmailList";
export { EmptyState } from "./EmptyState";
export { InlineEdit, type InlineEditProps } from "./InlineEdit";
export { PersonHeader, ScoreBox, type PersonHeaderProps } from "./PersonHeader";
export { ProfileActionRow } from "./ProfileActionRow";
export { ProfileEditable, useProfileEditable } from "./profileEditable";
export { scoreBand, tagColors, tagCandidates, offersCreate, orderedEmails, type ScoreBand } from "./profileRules";
export { TagEditor, type TagChip } from "./TagEditor";
