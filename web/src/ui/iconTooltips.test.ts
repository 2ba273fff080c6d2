import { afterEach, describe, expect, it } from "vitest";
import { showIconLabelsAsTooltips } from "./iconTooltips";

let stop = () => {};
afterEach(() => {
  stop();
  document.body.innerHTML = "";
});

/** Waits for the observer's batch of the changes made so far. */
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("icon labels as tooltips", () => {
  it.each([
    ['<button aria-label="Anheften"><svg aria-hidden="true"></svg></button>', "Anheften", "icon-only button"],
    ['<a href="/x" aria-label="Öffnen"><svg></svg></a>', "Öffnen", "icon-only link"],
    ['<span role="button" aria-label="Entfernen">  </span>', "Entfernen", "role=button with blank text"],
    ['<button aria-label="Schließen">Schließen</button>', null, "visible text is its own tooltip"],
    ['<button aria-label="A" title="Mehr dazu"><svg></svg></button>', "Mehr dazu", "the caller's own tooltip stays"],
    ["<button><svg></svg></button>", null, "no label to show"],
    ['<div aria-label="Gruppe"></div>', null, "not a control"],
  ] as [string, string | null, string][])("%s → %s (%s)", async (html, title) => {
    document.body.innerHTML = "<main></main>";
    stop = showIconLabelsAsTooltips(document.body);
    document.querySelector("main")!.innerHTML = html;
    await settled();
    expect(document.querySelector("main > *")!.getAttribute("title")).toBe(title);
  });

  it("follows the label as it changes and drops the tooltip when text appears", async () => {
    document.body.innerHTML = '<button aria-label="Anheften"><svg></svg></button>';
    stop = showIconLabelsAsTooltips(document.body);
    const button = document.querySelector("button")!;
    expect(button.title).toBe("Anheften");

    button.setAttribute("aria-label", "Lösen");
    await settled();
    expect(button.title).toBe("Lösen");

    button.append("Lösen");
    await settled();
    expect(button.hasAttribute("title")).toBe(false);
  });
});
