import { useEffect } from "react";
import { m } from "../messages";
import { pageRecovered } from "../platform";
import { toast } from "../kits/feedback/toast";

/** Tells the user, once, that the desktop program brought the page back after it crashed; renders nothing. */
export function RecoveredNotice() {
  useEffect(() => {
    if (pageRecovered()) toast.error(m.platform_page_recovered());
  }, []);
  return null;
}
