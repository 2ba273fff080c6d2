import { isLinkedInProfileUrl, LINKEDIN_DOMAIN } from "@pylo/contract";
import { useEffect, useRef } from "react";
import { m } from "../../../messages";
import { Button, IconExternalLink } from "../../../ui";
import { useProfileEditable } from "../../../kits/profile";
import { linkedinDisplay } from "./activityModel";
import type { LinkedInLink } from "./useLinkedInLink";
import styles from "./activity.module.css";

/** The contact card's first row: the LinkedIn address, its editor and the enrichment request. */
export function LinkedInLinkRow({ url, link }: { url: string | null; link: LinkedInLink }) {
  const input = useRef<HTMLInputElement>(null);
  const editable = useProfileEditable();
  useEffect(() => {
    if (link.editing) input.current?.focus();
  }, [link.editing]);

  return (
    <div className={styles.linkedinRow}>
      <IconExternalLink size={16} className={styles.muted} aria-hidden="true" />
      {link.editing ? (
        // Checked by our own rule: a browser's check of type "url" refuses "linkedin.com/in/…"
        // without a word (WebKit shows no bubble at all).
        <form
          noValidate
          className={styles.linkedinEditor}
          onSubmit={(event) => {
            event.preventDefault();
            link.save();
          }}
        >
          <input
            ref={input}
            className={styles.linkedinInput}
            type="url"
            aria-label={m.person_linkedin_label()}
            aria-invalid={link.invalidMessage ? true : undefined}
            placeholder={m.person_linkedin_placeholder({ domain: LINKEDIN_DOMAIN })}
            value={link.draft}
            onChange={(event) => link.setDraft(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Escape") link.cancel();
            }}
          />
          <Button type="submit" size="sm" loading={link.saving}>
            {m.person_linkedin_save()}
          </Button>
          <Button variant="ghost" size="sm" onClick={link.cancel}>
            {m.person_linkedin_cancel()}
          </Button>
        </form>
      ) : (
        <>
          {url && isLinkedInProfileUrl(url) ? (
            <button type="button" className={styles.linkButton} onClick={link.open}>
              {linkedinDisplay(url)}
            </button>
          ) : url ? (
            <span className={styles.linkText}>{linkedinDisplay(url)}</span>
          ) : (
            <span className={styles.faint}>{m.person_linkedin_none()}</span>
          )}
          <span className={styles.spacer} />
          {editable && (
            <Button variant="ghost" size="sm" onClick={link.edit}>
              {m.person_linkedin_edit()}
            </Button>
          )}
          {editable && url && (
            <Button variant="secondary" size="sm" loading={link.enriching} onClick={link.enrich}>
              {m.person_linkedin_enrich()}
            </Button>
          )}
        </>
      )}
      {link.editing && link.invalidMessage && (
        <p role="alert" className={styles.linkedinError}>
          {link.invalidMessage}
        </p>
      )}
      {link.notConnected && <p className={styles.linkedinWarning}>{m.person_linkedin_not_connected()}</p>}
    </div>
  );
}
