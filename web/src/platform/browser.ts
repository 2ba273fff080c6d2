import { unavailableLinkedinBridge, unavailableWhatsappAgentBridge } from "./bridges";
import { browserLocaleCookie } from "./localeCookie";
import { platformStorage } from "./storage";
import type { FacilityOptions, Platform } from "./types";

export const platform: Platform = {
  flag: "browser",
  platformStorage,
  platformFetch(input, init) {
    // The facility's own options mean nothing to the browser.
    const requestInit: RequestInit & FacilityOptions = { ...init };
    delete requestInit.maxRedirections;
    delete requestInit.connectTimeout;
    delete requestInit.proxy;
    delete requestInit.danger;
    return fetch(input, requestInit);
  },
  openExternal(url) {
    window.open(url, "_blank", "noopener,noreferrer");
  },
  whatsappAgentBridge: unavailableWhatsappAgentBridge,
  linkedinBridge: unavailableLinkedinBridge,
  localeCookie: browserLocaleCookie,
};
