import { desktopLinkedinBridge, desktopWhatsappAgentBridge } from "./bridges";
import { desktopFetch } from "./desktopFetch";
import { invoke } from "./ipc";
import { storageLocaleCookie } from "./localeCookie";
import { platformStorage } from "./storage";
import type { Platform } from "./types";

export const platform: Platform = {
  flag: "desktop",
  platformStorage,
  platformFetch: desktopFetch,
  // Returns at once: the opener's scope decides, and a refused address is not the caller's concern.
  openExternal(url) {
    invoke("plugin:opener|open_url", { url }).catch(() => {});
  },
  whatsappAgentBridge: desktopWhatsappAgentBridge,
  linkedinBridge: desktopLinkedinBridge,
  localeCookie: storageLocaleCookie(),
};
