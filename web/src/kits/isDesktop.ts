import { PLATFORM } from "../platform";

/** True in the build embedded in the desktop program. */
export const isDesktop: boolean = PLATFORM === "desktop";
