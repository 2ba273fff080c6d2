import { Outlet } from "@tanstack/react-router";
import { useEffect } from "react";
import { DeepLinkHandler } from "../auth/DeepLinkHandler";
import { OfflineGate } from "./OfflineGate";
import { uiStore } from "../kits/uiStore";

export function RootLayout() {
  const theme = uiStore((s) => s.theme);
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme);
  }, [theme]);
  return (
    <>
      <Outlet />
      <OfflineGate />
      <DeepLinkHandler />
    </>
  );
}
