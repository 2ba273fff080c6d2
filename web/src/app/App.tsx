import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { ConfirmHost } from "../kits/feedback/ConfirmHost";
import { RecoveredNotice } from "./RecoveredNotice";
import { queryClient, router } from "./router";
import { ToastHost } from "../kits/feedback/toast";
import { WorkspaceFallbackNotice } from "./WorkspaceFallbackNotice";

export function App() {
  return (
    <>
      <QueryClientProvider client={queryClient}>
        <RouterProvider router={router} />
      </QueryClientProvider>
      <ConfirmHost />
      <ToastHost />
      <RecoveredNotice />
      <WorkspaceFallbackNotice />
    </>
  );
}
