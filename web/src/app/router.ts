import { createRouter } from "@tanstack/react-router";
import { queryClient } from "./queryClient";
import { routeTree } from "./routeTree.gen";

// The desktop program opens its window on the file /index.html; to the client that page is "/".
if (window.location.pathname === "/index.html") {
  window.history.replaceState(window.history.state, "", `/${window.location.search}${window.location.hash}`);
}

export const router = createRouter({
  routeTree,
  context: { queryClient },
  defaultPreload: "intent",
  // Cross-fade only when the path changes; a new search alone keeps the screen in place.
  defaultViewTransition: {
    types: ({ pathChanged }) => (pathChanged ? ["page"] : false),
  },
});

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}
