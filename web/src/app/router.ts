import { createRouter } from "@tanstack/react-router";
import { clearSessionToken, getSessionToken } from "../api";
import { forgetUser } from "../auth/signOut";
import { m } from "../messages";
import { createQueryClient } from "./queryClient";
import { routeTree } from "./routeTree.gen";
import { toast } from "../kits/feedback/toast";

// The desktop program opens its window on the file /index.html; to the client that page is "/".
if (window.location.pathname === "/index.html") {
  window.history.replaceState(window.history.state, "", `/${window.location.search}${window.location.hash}`);
}

/**
 * A 401 answer means the server no longer knows the session: the page ends it as a sign-out would,
 * and shows the sign-in, which leads back here.
 */
function endSession() {
  if (!getSessionToken()) return;
  const here = router.state.location.href;
  clearSessionToken();
  toast.error(m.session_ended());
  void router.navigate({ to: "/login", search: { redirect: here } }).then(() => forgetUser(queryClient));
}

export const queryClient = createQueryClient(endSession);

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
