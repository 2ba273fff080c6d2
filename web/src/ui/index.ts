// The data-screen kit: screens import widgets, icons and the shared style classes from here
// only (CSS modules may still compose the kit's classes by path).
export * from "./Avatar";
export * from "./Badge";
export * from "./Button";
export * from "./Card";
export * from "./Checkbox";
export * from "./CompanyLogo";
export * from "./Divider";
export * from "./Dropdown";
export * from "./FactGrid";
export * from "./FundingHistory";
export * from "./ImageLightbox";
export * from "./InteractionList";
export * from "./ScoreRing";
export * from "./Spinner";
export * from "./TabBar";
export * from "./TextField";
export * from "./ViewToggle";
export * from "./icons";
export { resolveImageUrl } from "./resolveImageUrl";
export { useBack } from "./useBack";
export { useImageStatus, type ImageStatus } from "./useImageStatus";
export { default as a11yStyles } from "./a11y.module.css";
export { default as checkboxStyles } from "./Checkbox.module.css";
export { default as toneStyles } from "./tones.module.css";
export { LogoMark } from "./LogoMark";
