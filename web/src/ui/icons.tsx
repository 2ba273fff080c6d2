import type { ReactNode, SVGProps } from "react";

export type IconProps = SVGProps<SVGSVGElement> & { size?: number };
export type IconComponent = ((props: IconProps) => ReactNode) & { displayName?: string };

// Outline drawings on a 24 × 24 grid in the current text colour. Attributes passed by the caller
// come last, so they override these defaults.
function outline(name: string, drawing: ReactNode, strokeWidth = 1.5): IconComponent {
  const Icon = ({ size = 16, ...rest }: IconProps) => (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {drawing}
    </svg>
  );
  Icon.displayName = name;
  return Icon;
}

export const IconEye = /* @__PURE__ */ outline(
  "IconEye",
  <>
    <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12Z" />
    <circle cx="12" cy="12" r="3" />
  </>,
);

export const IconEyeOff = /* @__PURE__ */ outline(
  "IconEyeOff",
  <>
    <path d="M10.6 5.1A10.6 10.6 0 0 1 12 5c6.4 0 10 7 10 7a17.6 17.6 0 0 1-2.6 3.6" />
    <path d="M6.6 6.6C3.9 8.4 2 12 2 12s3.6 7 10 7a9.8 9.8 0 0 0 5.4-1.6" />
    <path d="M9.9 9.9a3 3 0 0 0 4.2 4.2" />
    <path d="m3 3 18 18" />
  </>,
);

export const IconCheck = /* @__PURE__ */ outline("IconCheck", <path d="M20 6 9 17l-5-5" />, 2.5);

export const IconAlertCircle = /* @__PURE__ */ outline(
  "IconAlertCircle",
  <>
    <circle cx="12" cy="12" r="9.5" />
    <path d="M12 7.5v5" />
    <path d="M12 16.5h.01" />
  </>,
);

export const IconMail = /* @__PURE__ */ outline(
  "IconMail",
  <>
    <rect x="2.75" y="4.75" width="18.5" height="14.5" rx="2" />
    <path d="m3 7 9 6 9-6" />
  </>,
);

export const IconPhone = /* @__PURE__ */ outline(
  "IconPhone",
  <path d="M21.5 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6 19.8 19.8 0 0 1-3.1-8.6A2 2 0 0 1 3.6 2h3a2 2 0 0 1 2 1.7c.1.9.4 1.8.7 2.7a2 2 0 0 1-.5 2.1L7.6 9.8a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.7.7a2 2 0 0 1 1.8 2.1Z" />,
);

export const IconLock = /* @__PURE__ */ outline(
  "IconLock",
  <>
    <rect x="4.5" y="10.5" width="15" height="10.5" rx="2" />
    <path d="M8 10.5V7a4 4 0 0 1 8 0v3.5" />
  </>,
);

export const IconUnlock = /* @__PURE__ */ outline(
  "IconUnlock",
  <>
    <rect x="4.5" y="10.5" width="15" height="10.5" rx="2" />
    <path d="M8 10.5V7a4 4 0 0 1 7.75-1.4" />
  </>,
);

export const IconUser = /* @__PURE__ */ outline(
  "IconUser",
  <>
    <circle cx="12" cy="8" r="4" />
    <path d="M4.5 20.5a7.5 7.5 0 0 1 15 0" />
  </>,
);

export const IconUsers = /* @__PURE__ */ outline(
  "IconUsers",
  <>
    <circle cx="9" cy="8" r="3.5" />
    <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
    <path d="M15.5 4.7a3.5 3.5 0 0 1 0 6.6" />
    <path d="M18 14.2a6.5 6.5 0 0 1 3.5 5.8" />
  </>,
);

export const IconUserPlus = /* @__PURE__ */ outline(
  "IconUserPlus",
  <>
    <circle cx="9" cy="8" r="3.5" />
    <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
    <path d="M19 8v6M16 11h6" />
  </>,
);

export const IconSearch = /* @__PURE__ */ outline(
  "IconSearch",
  <>
    <circle cx="11" cy="11" r="7" />
    <path d="m20.5 20.5-4.5-4.5" />
  </>,
);

export const IconGrid = /* @__PURE__ */ outline(
  "IconGrid",
  <>
    <rect x="3.5" y="3.5" width="7" height="7" rx="1.5" />
    <rect x="13.5" y="3.5" width="7" height="7" rx="1.5" />
    <rect x="3.5" y="13.5" width="7" height="7" rx="1.5" />
    <rect x="13.5" y="13.5" width="7" height="7" rx="1.5" />
  </>,
);

export const IconNetwork = /* @__PURE__ */ outline(
  "IconNetwork",
  <>
    <rect x="9" y="2.5" width="6" height="5" rx="1" />
    <rect x="2.5" y="16.5" width="6" height="5" rx="1" />
    <rect x="15.5" y="16.5" width="6" height="5" rx="1" />
    <path d="M12 7.5V12M5.5 16.5V14a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v2.5" />
  </>,
);

export const IconBuilding = /* @__PURE__ */ outline(
  "IconBuilding",
  <>
    <rect x="4.5" y="2.5" width="15" height="19" rx="1.5" />
    <path d="M9.5 21.5v-4h5v4" />
    <path d="M8.5 6.5h1M14.5 6.5h1M8.5 10h1M14.5 10h1M8.5 13.5h1M14.5 13.5h1" />
  </>,
);

export const IconBriefcase = /* @__PURE__ */ outline(
  "IconBriefcase",
  <>
    <rect x="2.5" y="7" width="19" height="13.5" rx="2" />
    <path d="M8.5 7V5a2 2 0 0 1 2-2h3a2 2 0 0 1 2 2v2" />
    <path d="M2.5 12.5h19" />
  </>,
);

export const IconList = /* @__PURE__ */ outline(
  "IconList",
  <path d="M9 6h11.5M9 12h11.5M9 18h11.5M3.5 6h1M3.5 12h1M3.5 18h1" />,
);

export const IconChat = /* @__PURE__ */ outline(
  "IconChat",
  <path d="M21 11.5a8.4 8.4 0 0 1-8.5 8.5 8.6 8.6 0 0 1-3.8-.9L3 21l1.9-5.7a8.4 8.4 0 0 1-.9-3.8A8.5 8.5 0 0 1 12.5 3 8.4 8.4 0 0 1 21 11.5Z" />,
);

export const IconWhatsApp = /* @__PURE__ */ outline(
  "IconWhatsApp",
  <>
    <path d="M3.5 20.5 4.8 16A8.75 8.75 0 1 1 8 19.3Z" />
    <path d="M9 9.3c0 3 2.7 5.7 5.7 5.7l1.1-1.3-1.9-1-.8.7a4.2 4.2 0 0 1-2.5-2.5l.7-.8-1-1.9Z" />
  </>,
);

export const IconBell = /* @__PURE__ */ outline(
  "IconBell",
  <>
    <path d="M6 8.5a6 6 0 0 1 12 0c0 7 3 8.5 3 8.5H3s3-1.5 3-8.5Z" />
    <path d="M10.3 20.5a2 2 0 0 0 3.4 0" />
  </>,
);

export const IconCheckSquare = /* @__PURE__ */ outline(
  "IconCheckSquare",
  <>
    <rect x="3.5" y="3.5" width="17" height="17" rx="3.5" />
    <path d="m8.5 12 2.5 2.5 4.5-5" />
  </>,
);

export const IconCalendar = /* @__PURE__ */ outline(
  "IconCalendar",
  <>
    <rect x="3.5" y="4.5" width="17" height="16" rx="2" />
    <path d="M3.5 9.5h17M8 2.5v4M16 2.5v4" />
  </>,
);

export const IconClock = /* @__PURE__ */ outline(
  "IconClock",
  <>
    <circle cx="12" cy="12" r="9.5" />
    <path d="M12 7v5l3 2" />
  </>,
);

export const IconDocument = /* @__PURE__ */ outline(
  "IconDocument",
  <>
    <path d="M14 2.5H6.5a2 2 0 0 0-2 2v15a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V8Z" />
    <path d="M14 2.5V8h5.5M8.5 13h7M8.5 17h5" />
  </>,
);

export const IconBarChart = /* @__PURE__ */ outline("IconBarChart", <path d="M3.5 20.5h17M7 17v-5M12 17V6M17 17V9" />);

export const IconTrendUp = /* @__PURE__ */ outline(
  "IconTrendUp",
  <path d="m2.5 17.5 6.5-6.5 4 4 8.5-8.5M15.5 6.5h6v6" />,
);

export const IconTrendDown = /* @__PURE__ */ outline(
  "IconTrendDown",
  <path d="m2.5 6.5 6.5 6.5 4-4 8.5 8.5M15.5 17.5h6v-6" />,
);

export const IconSliders = /* @__PURE__ */ outline(
  "IconSliders",
  <>
    <path d="M3.5 7.5h9M17.5 7.5h3M3.5 16.5h3M11.5 16.5h9" />
    <circle cx="15" cy="7.5" r="2.5" />
    <circle cx="9" cy="16.5" r="2.5" />
  </>,
);

export const IconPlus = /* @__PURE__ */ outline("IconPlus", <path d="M12 5v14M5 12h14" />);

export const IconClose = /* @__PURE__ */ outline("IconClose", <path d="M18 6 6 18M6 6l12 12" />);

export const IconChevronDown = /* @__PURE__ */ outline("IconChevronDown", <path d="m6 9 6 6 6-6" />);

export const IconChevronRight = /* @__PURE__ */ outline("IconChevronRight", <path d="m9 6 6 6-6 6" />);

export const IconArrowLeft = /* @__PURE__ */ outline("IconArrowLeft", <path d="M19 12H5M12 19l-7-7 7-7" />);

export const IconArrowRight = /* @__PURE__ */ outline("IconArrowRight", <path d="M5 12h14M12 5l7 7-7 7" />);

export const IconPlug = /* @__PURE__ */ outline(
  "IconPlug",
  <>
    <path d="M9 2.5v5M15 2.5v5M12 16.5v5" />
    <path d="M6 7.5h12v3a6 6 0 0 1-12 0Z" />
  </>,
);

export const IconCreditCard = /* @__PURE__ */ outline(
  "IconCreditCard",
  <>
    <rect x="2.5" y="5" width="19" height="14" rx="2" />
    <path d="M2.5 10h19M6.5 15h3" />
  </>,
);

export const IconLogOut = /* @__PURE__ */ outline(
  "IconLogOut",
  <>
    <path d="M9.5 20.5h-4a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h4" />
    <path d="m16 16.5 4.5-4.5L16 7.5M20.5 12H9.5" />
  </>,
);

export const IconPanelLeft = /* @__PURE__ */ outline(
  "IconPanelLeft",
  <>
    <rect x="3" y="3.5" width="18" height="17" rx="2" />
    <path d="M9 3.5v17" />
  </>,
);

export const IconPanelRight = /* @__PURE__ */ outline(
  "IconPanelRight",
  <>
    <rect x="3" y="3.5" width="18" height="17" rx="2" />
    <path d="M15 3.5v17" />
  </>,
);

export const IconSparkles = /* @__PURE__ */ outline(
  "IconSparkles",
  <>
    <path d="m10 3.5 1.6 4.9 4.9 1.6-4.9 1.6-1.6 4.9-1.6-4.9L3.5 10l4.9-1.6Z" />
    <path d="m18 14.5.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8Z" />
  </>,
);

export const IconDownload = /* @__PURE__ */ outline(
  "IconDownload",
  <path d="M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5M3.5 15.5v3a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-3" />,
);

export const IconCopy = /* @__PURE__ */ outline(
  "IconCopy",
  <>
    <rect x="8.5" y="8.5" width="12" height="12" rx="2" />
    <path d="M15.5 8.5v-3a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3" />
  </>,
);

export const IconGift = /* @__PURE__ */ outline(
  "IconGift",
  <>
    <rect x="3" y="8" width="18" height="4" rx="1" />
    <path d="M4.5 12v7.5A1.5 1.5 0 0 0 6 21h12a1.5 1.5 0 0 0 1.5-1.5V12M12 8v13" />
    <path d="M12 8H8.5a2.5 2.5 0 1 1 0-5C11 3 12 8 12 8Zm0 0h3.5a2.5 2.5 0 1 0 0-5C13 3 12 8 12 8Z" />
  </>,
);

export const IconTag = /* @__PURE__ */ outline(
  "IconTag",
  <>
    <path d="M3 12.2V4.5A1.5 1.5 0 0 1 4.5 3h7.7a1.5 1.5 0 0 1 1.1.4l7.3 7.3a1.5 1.5 0 0 1 0 2.1l-7.7 7.7a1.5 1.5 0 0 1-2.1 0l-7.3-7.3A1.5 1.5 0 0 1 3 12.2Z" />
    <circle cx="8" cy="8" r="1.25" />
  </>,
);

export const IconSend = /* @__PURE__ */ outline("IconSend", <path d="M21.5 2.5 10.5 13.5M21.5 2.5l-7 19-4-8-8-4Z" />);

const thumb =
  "M7 10.5l3.7-7.4a2.3 2.3 0 0 1 4.3 1.4l-1 6h5.8a2 2 0 0 1 2 2.3l-1.2 6a2 2 0 0 1-2 1.7H4a1.5 1.5 0 0 1-1.5-1.5V12A1.5 1.5 0 0 1 4 10.5ZM7 10.5v10";

export const IconThumbsUp = /* @__PURE__ */ outline("IconThumbsUp", <path d={thumb} />);

export const IconThumbsDown = /* @__PURE__ */ outline(
  "IconThumbsDown",
  <path d={thumb} transform="matrix(1 0 0 -1 0 24)" />,
);

export const IconRefresh = /* @__PURE__ */ outline(
  "IconRefresh",
  <path d="M20 12a8 8 0 1 1-2.34-5.66L20 8.5M20 3.5v5h-5" />,
);

export const IconBolt = /* @__PURE__ */ outline("IconBolt", <path d="M13 2.5 4 13.5h7l-1 8 9-11h-7Z" />);

export const IconMonitor = /* @__PURE__ */ outline(
  "IconMonitor",
  <>
    <rect x="2.5" y="3.5" width="19" height="13" rx="2" />
    <path d="M8 20.5h8M12 16.5v4" />
  </>,
);

// The four-colour Google mark: filled, no stroke.
export const IconGoogle: IconComponent = ({ size = 16, ...rest }: IconProps) => (
  <svg
    xmlns="http://www.w3.org/2000/svg"
    width={size}
    height={size}
    viewBox="0 0 24 24"
    stroke="none"
    aria-hidden="true"
    focusable="false"
    {...rest}
  >
    <path
      fill="#4285F4"
      d="M22.56 12.25c0-.78-.07-1.53-.2-2.25H12v4.26h5.92a5.06 5.06 0 0 1-2.2 3.31v2.77h3.57c2.08-1.92 3.27-4.74 3.27-8.09Z"
    />
    <path
      fill="#34A853"
      d="M12 23c2.97 0 5.46-.98 7.28-2.66l-3.57-2.77c-.98.66-2.23 1.06-3.71 1.06-2.86 0-5.29-1.93-6.16-4.53H2.18v2.84A11 11 0 0 0 12 23Z"
    />
    <path
      fill="#FBBC05"
      d="M5.84 14.09A6.6 6.6 0 0 1 5.49 12c0-.73.13-1.43.35-2.09V7.07H2.18A11 11 0 0 0 1 12c0 1.78.43 3.45 1.18 4.93l3.66-2.84Z"
    />
    <path
      fill="#EA4335"
      d="M12 5.38c1.62 0 3.06.56 4.21 1.64l3.15-3.15C17.45 2.09 14.97 1 12 1A11 11 0 0 0 2.18 7.07l3.66 2.84C6.71 7.31 9.14 5.38 12 5.38Z"
    />
  </svg>
);
IconGoogle.displayName = "IconGoogle";

export const IconMerge = /* @__PURE__ */ outline(
  "IconMerge",
  <>
    <circle cx="6" cy="5" r="2" />
    <circle cx="18" cy="5" r="2" />
    <circle cx="12" cy="19.5" r="2" />
    <path d="M6 7v1.5a4 4 0 0 0 2 3.5l2.5 1.5a3 3 0 0 1 1.5 2.6v.4M18 7v1.5a4 4 0 0 1-2 3.5l-2.5 1.5" />
  </>,
);

export const IconGlobe = /* @__PURE__ */ outline(
  "IconGlobe",
  <>
    <circle cx="12" cy="12" r="9.5" />
    <path d="M2.5 12h19M12 2.5a14.5 14.5 0 0 1 0 19 14.5 14.5 0 0 1 0-19Z" />
  </>,
);

export const IconTrash = /* @__PURE__ */ outline(
  "IconTrash",
  <path d="M3.5 6.5h17M8.5 6.5v-2A1.5 1.5 0 0 1 10 3h4a1.5 1.5 0 0 1 1.5 1.5v2M5.5 6.5l1 13a2 2 0 0 0 2 1.5h7a2 2 0 0 0 2-1.5l1-13M10 11v5.5M14 11v5.5" />,
);

export const IconExternalLink = /* @__PURE__ */ outline(
  "IconExternalLink",
  <path d="M18.5 13.5v5a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2h5M14.5 3.5h6v6M10 14 20.5 3.5" />,
);

export const IconSwap = /* @__PURE__ */ outline("IconSwap", <path d="M4 8h16M16 4l4 4-4 4M20 16H4M8 12l-4 4 4 4" />);

export const IconStar = /* @__PURE__ */ outline(
  "IconStar",
  <path d="m12 2.5 2.9 6 6.6.9-4.8 4.6 1.2 6.5L12 17.4l-5.9 3.1 1.2-6.5-4.8-4.6 6.6-.9Z" />,
);

export const IconPencil = /* @__PURE__ */ outline(
  "IconPencil",
  <path d="M16.5 3.5a2.1 2.1 0 0 1 3 3l-12 12-4 1 1-4ZM14.5 5.5l3 3" />,
);

export const IconTable = /* @__PURE__ */ outline(
  "IconTable",
  <>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <path d="M3 9.5h18M3 14.75h18M9 9.5V20M15 9.5V20" />
  </>,
);

export const IconBoard = /* @__PURE__ */ outline(
  "IconBoard",
  <>
    <rect x="3" y="3.5" width="5" height="17" rx="1.5" />
    <rect x="9.5" y="3.5" width="5" height="11" rx="1.5" />
    <rect x="16" y="3.5" width="5" height="14" rx="1.5" />
  </>,
);

export const IconMapPin = /* @__PURE__ */ outline(
  "IconMapPin",
  <>
    <path d="M19.5 10c0 5.5-7.5 11.5-7.5 11.5S4.5 15.5 4.5 10a7.5 7.5 0 0 1 15 0Z" />
    <circle cx="12" cy="10" r="2.75" />
  </>,
);

export const IconPin = /* @__PURE__ */ outline("IconPin", <path d="M9 3h6l-1 6 3.5 3.5v2h-11v-2L10 9ZM12 14.5V21" />);
