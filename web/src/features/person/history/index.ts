// The person profile's employment history: the "Experience" card and the question after an e-mail.
export { ExperienceCard } from "./ExperienceCard";
export { WorkedAtDialog } from "./WorkedAtDialog";
export { useStationChanges, type StationChanges } from "./useStationChanges";
