// Icon-only controls carry their name in `aria-label`; a pointer user sees that name as the
// control's tooltip. Set here once for the whole document rather than at every call site.

const CONTROLS = "button, a[href], [role=button]";
/** Marks a tooltip this module set, so it follows the label and never replaces a caller's own. */
const MARK = "data-label-tooltip";

function showLabel(control: Element) {
  const label = control.getAttribute("aria-label")?.trim();
  const ours = control.hasAttribute(MARK);
  const iconOnly = (control.textContent ?? "").trim() === "";
  if (label && iconOnly && (ours || !control.hasAttribute("title"))) {
    control.setAttribute("title", label);
    control.setAttribute(MARK, "");
  } else if (ours) {
    control.removeAttribute("title");
    control.removeAttribute(MARK);
  }
}

function showLabelsWithin(node: Node) {
  if (!(node instanceof Element)) return;
  if (node.matches(CONTROLS)) showLabel(node);
  node.querySelectorAll(CONTROLS).forEach(showLabel);
}

/** Keeps every icon-only control under `root` showing its label as tooltip; answers the stop. */
export function showIconLabelsAsTooltips(root: Element): () => void {
  showLabelsWithin(root);
  const observer = new MutationObserver((changes) => {
    for (const change of changes) {
      if (change.type === "attributes") showLabelsWithin(change.target);
      else {
        change.addedNodes.forEach(showLabelsWithin);
        // A control whose text went or came changes between icon-only and labelled.
        const control = change.target instanceof Element ? change.target.closest(CONTROLS) : null;
        if (control) showLabel(control);
      }
    }
  });
  observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["aria-label"] });
  return () => observer.disconnect();
}
