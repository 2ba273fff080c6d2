// What the layout sweep measures in a page. Both functions run inside the page (Chromium through
// Playwright, the program's WebKit through WebDriver), so they use nothing from outside their body.

export interface LayoutFault {
  kind:
    | "sideways-scroll"
    | "text-overflow"
    | "squeezed-text"
    | "covered-control"
    | "panel-outside"
    | "no-tooltip"
    | "not-shown";
  /** A short description of the element: tag, label or text. */
  what: string;
  detail: string;
}

/** A step of a visit, done in the page as a user's pointer or keyboard would. */
export type SweepStep =
  { click: string; text?: string; nth?: number } | { key: string; ctrl?: boolean } | { scroll: string };

/** Does one step; answers false when its element is not there (yet). */
export function runSweepStep(step: SweepStep): boolean {
  if ("key" in step) {
    const init = { key: step.key, ctrlKey: !!step.ctrl, metaKey: false, bubbles: true, cancelable: true };
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", init));
    return true;
  }
  const selector = "click" in step ? step.click : step.scroll;
  const text = "click" in step ? step.text : undefined;
  const found = [...document.querySelectorAll<HTMLElement>(selector)].filter(
    (e) => e.getClientRects().length > 0 && (text === undefined || (e.textContent ?? "").includes(text)),
  );
  const target = found[("click" in step ? step.nth : undefined) ?? 0];
  if (!target) return false;
  target.scrollIntoView({ block: "center", inline: "nearest" });
  if ("scroll" in step) return true;
  const box = target.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, composed: true, button: 0, clientX: box.x + 4, clientY: box.y + 4 };
  // Menus open on the pointer going down, buttons on the click: a user's press gives both.
  target.dispatchEvent(new PointerEvent("pointerdown", { ...at, pointerType: "mouse", isPrimary: true }));
  target.dispatchEvent(new MouseEvent("mousedown", at));
  target.dispatchEvent(new PointerEvent("pointerup", { ...at, pointerType: "mouse", isPrimary: true }));
  target.dispatchEvent(new MouseEvent("mouseup", at));
  target.click();
  return true;
}

/**
 * The faults of the page as it stands: sideways scrolling, text cut or spilling without an ellipsis,
 * text squeezed to a few characters' width, a floating layer over a control in view, an open
 * panel (`panels`, a selector) reaching out of the window, and an icon-only control without tooltip.
 */
export function probeLayout(panels: string): LayoutFault[] {
  const faults: LayoutFault[] = [];
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const describe = (e: Element) => {
    const label = e.getAttribute("aria-label") ?? e.getAttribute("title") ?? (e.textContent ?? "").trim();
    const id = e.id ? `#${e.id}` : "";
    return `${e.tagName.toLowerCase()}${id} "${label.replace(/\s+/g, " ").slice(0, 60)}"`;
  };
  const hidden = (e: Element) => e.closest("[aria-hidden=true], [inert], [hidden]") !== null;
  // Text kept only for screen readers lives in a 1 px clipped box.
  const forScreenReaders = (e: Element) => {
    for (let a: Element | null = e; a; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.clip !== "auto" && s.clip !== "") return true;
      if (s.position === "absolute" && a.getBoundingClientRect().width <= 1) return true;
    }
    return false;
  };

  // 1. The window itself never scrolls sideways, nor does the frame's scrolling main column.
  const root = document.scrollingElement ?? document.documentElement;
  if (root.scrollWidth > vw + 1) {
    faults.push({ kind: "sideways-scroll", what: "page", detail: `${root.scrollWidth} px wide in ${vw} px` });
  }
  const main = document.querySelector("main");
  if (main && main.scrollWidth > main.clientWidth + 1 && getComputedStyle(main).overflowX !== "hidden") {
    faults.push({ kind: "sideways-scroll", what: "main", detail: `${main.scrollWidth} px in ${main.clientWidth} px` });
  }

  // 2 and 3. Every element with its own text, in view.
  const inView = (r: DOMRect) => r.bottom > 0 && r.top < vh && r.right > 0 && r.left < vw && r.width > 0;
  const elements = [...document.body.querySelectorAll("*")].filter((e) =>
    [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && (n.textContent ?? "").trim() !== ""),
  );
  for (const e of elements) {
    if (e.closest("svg, script, style, noscript, option, .leaflet-container")) continue;
    const box = e.getBoundingClientRect();
    if (!inView(box) || hidden(e)) continue;
    const style = getComputedStyle(e);
    if (style.visibility === "hidden" || Number(style.opacity) === 0) continue;
    if (forScreenReaders(e)) continue;
    const range = document.createRange();
    let left = Infinity;
    let right = -Infinity;
    const lines = new Set<number>();
    for (const node of e.childNodes) {
      if (node.nodeType !== Node.TEXT_NODE || (node.textContent ?? "").trim() === "") continue;
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width === 0) continue;
        left = Math.min(left, r.left);
        right = Math.max(right, r.right);
        lines.add(Math.round(r.top));
      }
    }
    if (right < left) continue;
    // Its own box, then the first box around it that cuts its content sideways, up to the first
    // one that scrolls: text reaching past either is a fault unless it ends in an ellipsis.
    for (let a: Element | null = e; a && a !== document.body; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === "auto" || s.overflowX === "scroll") break;
      const clips = s.overflowX === "hidden" || s.overflowX === "clip";
      if (a !== e && !clips) continue;
      const r = a.getBoundingClientRect();
      if (
        (right > r.right + 1 || left < r.left - 1) &&
        ![e, a].some((x) => getComputedStyle(x).textOverflow === "ellipsis")
      ) {
        faults.push({
          kind: "text-overflow",
          what: describe(e),
          detail: `text ${Math.round(left)}–${Math.round(right)} ${clips ? "cut by" : "out of"} ${describe(a).slice(0, 40)} ${Math.round(r.left)}–${Math.round(r.right)}`,
        });
        break;
      }
      if (clips) break;
    }
    // Squeezed: a text of some length wrapped into a column a few letters wide.
    const text = (e.textContent ?? "").trim();
    const em = parseFloat(style.fontSize) || 14;
    if (text.length >= 8 && lines.size >= 2 && box.width < 5 * em) {
      faults.push({
        kind: "squeezed-text",
        what: describe(e),
        detail: `${lines.size} lines in ${Math.round(box.width)} px`,
      });
    }
  }

  // 4. Floating layers that the user did not open lie over no control in view, unless the page can
  // still scroll that control out from under them.
  const layers = [...document.querySelectorAll("[data-sync-dock], [role=toolbar], [data-sonner-toast]")].filter(
    (l) => !hidden(l) && l.getBoundingClientRect().width > 0,
  );
  const controls = [
    ...document.querySelectorAll("a[href], button, input, select, textarea, [role=button], [role=tab], [role=link]"),
  ];
  for (const c of controls) {
    const r = c.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || !inView(r) || hidden(c) || forScreenReaders(c)) continue;
    const x = Math.min(Math.max(r.left + r.width / 2, 0), vw - 1);
    const y = Math.min(Math.max(r.top + r.height / 2, 0), vh - 1);
    const top = document.elementFromPoint(x, y);
    if (!top || c.contains(top) || top.contains(c)) continue;
    const layer = layers.find((l) => l.contains(top) && !l.contains(c));
    if (!layer) continue;
    const lift = r.bottom - layer.getBoundingClientRect().top;
    let scrollsClear = false;
    for (let a = c.parentElement; a && !scrollsClear; a = a.parentElement) {
      const room = a.scrollHeight - a.clientHeight - a.scrollTop;
      scrollsClear = /(auto|scroll)/.test(getComputedStyle(a).overflowY) && room >= lift;
    }
    if (scrollsClear) continue;
    faults.push({ kind: "covered-control", what: describe(c), detail: `under ${describe(layer)}` });
  }

  // 5. Open panels, menus and dialogs lie inside the window.
  for (const p of document.querySelectorAll(panels)) {
    const r = p.getBoundingClientRect();
    if (r.width === 0 || hidden(p)) continue;
    const s = getComputedStyle(p);
    if (s.visibility === "hidden") continue;
    // A floating panel lies wholly in the window; one in the page's flow at least reaches into it.
    const floating = s.position === "fixed" || s.position === "absolute";
    const outside = floating ? r.top < -1 || r.bottom > vh + 1 : r.top >= vh || r.bottom <= 0;
    if (r.left < -1 || r.right > vw + 1 || outside) {
      faults.push({
        kind: "panel-outside",
        what: describe(p).slice(0, 80),
        detail: `at ${Math.round(r.left)},${Math.round(r.top)}–${Math.round(r.right)},${Math.round(r.bottom)} in ${vw}×${vh}`,
      });
    }
  }
  // 6. A control showing only an icon names itself on hover: its label is what a pointer user can't read.
  const visibleText = (c: Element) => {
    const walker = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const holder = n.parentElement!;
      if ((n.textContent ?? "").trim() === "" || holder.closest("svg") || forScreenReaders(holder)) continue;
      const range = document.createRange();
      range.selectNodeContents(n);
      if (range.getBoundingClientRect().width > 0) return true;
    }
    return false;
  };
  const hasTooltip = (c: Element) =>
    [c, ...c.querySelectorAll("[title]")].some((e) => (e.getAttribute("title") ?? "").trim() !== "");
  for (const c of document.querySelectorAll("button, a[href], [role=button]")) {
    const r = c.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || !inView(r) || hidden(c) || forScreenReaders(c)) continue;
    if (getComputedStyle(c).visibility === "hidden" || visibleText(c) || hasTooltip(c)) continue;
    // A check box drawn as a button is named by the <label> beside it.
    if ([...((c as HTMLButtonElement).labels ?? [])].some(visibleText)) continue;
    faults.push({ kind: "no-tooltip", what: describe(c), detail: "icon only, no title" });
  }
  return faults;
}
