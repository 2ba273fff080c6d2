import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import "../messages";

// Tests read the German texts, whatever languages jsdom's browser claims to prefer.
document.cookie = "PYLO_LOCALE=de; path=/";

afterEach(() => {
  cleanup();
  window.localStorage.clear();
});
