import { createHash, randomUUID } from "node:crypto";
import type { z } from "zod";
import type { SyncTaskResults } from "@pylo/contract";
import { memberships } from "../access";
import { findPerson } from "../identity";
import type { Db } from "../db/db";
import { readSettings, writeSettings, type ConnectionRow } from "./linkedin-connection";
import { enqueue, type TaskKind } from "./linkedin-queue";
import { refusal } from "../refusal";

// What the desktop program read on LinkedIn, taken in: every record observed as it came, connections
// staged and matched to the user's cards, their profiles, contact info and photos, and the tasks
// that follow from them.

/** What a completed task of the kind reports. */
type Result<K extends TaskKind> = z.infer<(typeof SyncTaskResults)[K]>;

const contentHash = (value: unknown) => createHash("sha256").update(JSON.stringify(value)).digest("hex");

type ConnectionRecord = Result<"connections_page">["records"][number];
type ProfileRecord = Result<"enrich_profile">["record"];

function observe(
  db: Db,
  accountId: string,
  taskId: string,
  now: number,
  record: { externalId: string; recordKind: "connection" | "profile" | "contact" } & Partial<
    Record<"displayName" | "headline" | "email" | "phone" | "pictureUrl" | "vanityName", string | null>
  > & { experience?: unknown[] },
): void {
  const fields = {
    display_name: record.displayName ?? null,
    headline: record.headline ?? null,
    email: record.email ?? null,
    phone: record.phone ?? null,
    picture_url: record.pictureUrl ?? null,
    vanity_name: record.vanityName ?? null,
    experience_json: record.experience ? JSON.stringify(record.experience) : null,
  };
  db.prepare(
    `INSERT INTO external_observation (id, connected_account_id, provider, external_id, record_kind, display_name, headline,
       email, phone, picture_url, vanity_name, experience_json, content_hash, task_id, observed_at)
     VALUES (@id, @accountId, 'linkedin', @externalId, @recordKind, @display_name, @headline, @email, @phone, @picture_url,
       @vanity_name, @experience_json, @hash, @taskId, @now)`,
  ).run({
    id: randomUUID(),
    accountId,
    externalId: record.externalId,
    recordKind: record.recordKind,
    ...fields,
    hash: contentHash([record.recordKind, record.externalId, fields]),
    taskId,
    now,
  });
}

/** The user's personal account: LinkedIn connections link to the user's own cards only. */
function homeOf(db: Db, userId: string): string {
  return memberships(db, userId).find((m) => m.kind === "personal")!.accountId;
}

/**
 * Links a connection to a card of the user's own account: by its LinkedIn address when a card
 * carries it, else by its address or number; a single card of the same name is offered for
 * review (a name alone is not enough).
 */
function resolvePerson(
  db: Db,
  userId: string,
  record: ConnectionRecord,
): { status: "linked" | "review" | "new"; personId: string | null } {
  const home = homeOf(db, userId);
  if (record.vanityName) {
    const vanity = record.vanityName.toLowerCase();
    const candidates = db
      .prepare(
        `SELECT id, linkedin_url FROM person WHERE home_account_id = @home AND deleted_at IS NULL AND lower(linkedin_url) LIKE @like ESCAPE '\\'`,
      )
      .all({ home, like: `%/in/${vanity.replace(/[\\%_]/g, (c) => `\\${c}`)}%` }) as {
      id: string;
      linkedin_url: string;
    }[];
    const exact = candidates.find((c) => {
      const match = /\/in\/([^/?#]+)/i.exec(c.linkedin_url);
      if (match === null) return false;
      try {
        return decodeURIComponent(match[1]!).toLowerCase() === vanity;
      } catch {
        return false; // a stored address with a broken escape names nobody
      }
    });
    if (exact) return { status: "linked", personId: exact.id };
  }
  const same = findPerson(db, { home }, { email: record.email ?? undefined, phone: record.phone ?? undefined });
  if (same) return { status: "linked", personId: same.id };
  if (record.displayName) {
    const named = db
      .prepare(
        `SELECT id FROM person WHERE home_account_id = @home AND deleted_at IS NULL AND lower(display_name) = lower(@name) LIMIT 2`,
      )
      .all({ home, name: record.displayName }) as { id: string }[];
    if (named.length === 1) return { status: "review", personId: null };
  }
  return { status: "new", personId: null };
}

interface StagingRow {
  id: string;
  external_id: string;
  vanity_name: string | null;
  picture_url: string | null;
  person_id: string | null;
  enriched_at: number | null;
}

function completeConnectionsPage(
  db: Db,
  connection: ConnectionRow,
  taskId: string,
  result: Result<"connections_page">,
  now: number,
) {
  const settings = readSettings(connection);
  const accountId = connection.id;
  const findStaging = db.prepare(
    "SELECT id, external_id, vanity_name, picture_url, person_id, enriched_at FROM linkedin_staging WHERE connected_account_id = ? AND external_id = ?",
  );
  for (const record of result.records) {
    observe(db, accountId, taskId, now, record);
    let staging = findStaging.get(accountId, record.externalId) as StagingRow | undefined;
    if (staging) {
      db.prepare(
        `UPDATE linkedin_staging SET vanity_name = coalesce(?, vanity_name), display_name = coalesce(?, display_name),
           headline = coalesce(?, headline), picture_url = coalesce(?, picture_url), updated_at = ? WHERE id = ?`,
      ).run(
        record.vanityName ?? null,
        record.displayName ?? null,
        record.headline ?? null,
        record.pictureUrl ?? null,
        now,
        staging.id,
      );
    } else {
      const match = resolvePerson(db, connection.user_id, record);
      const id = randomUUID();
      db.prepare(
        `INSERT INTO linkedin_staging (id, connected_account_id, external_id, vanity_name, display_name, headline, picture_url,
           match_status, person_id, discovered_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      ).run(
        id,
        accountId,
        record.externalId,
        record.vanityName ?? null,
        record.displayName ?? null,
        record.headline ?? null,
        record.pictureUrl ?? null,
        match.status,
        match.personId,
        now,
        now,
      );
      staging = findStaging.get(accountId, record.externalId) as StagingRow;
    }
    const urn = record.externalId;
    const vanityName = record.vanityName ?? staging.vanity_name;
    if (staging.enriched_at === null) {
      enqueue(
        db,
        accountId,
        "enrich_profile",
        { profileUrn: urn, ...(vanityName ? { vanityName } : {}) },
        `enrich:${urn}`,
        now,
      );
    }
    if (settings.contactInfoOptIn === true) {
      enqueue(
        db,
        accountId,
        "fetch_contact_info",
        { linkedinConnectionId: staging.id, profileUrn: urn, ...(vanityName ? { vanityName } : {}) },
        `contact:${urn}`,
        now,
      );
    }
    const picture = record.pictureUrl ?? staging.picture_url;
    if (staging.person_id && picture) {
      const person = db.prepare("SELECT image_url FROM person WHERE id = ?").get(staging.person_id) as
        { image_url: string | null } | undefined;
      if (person && !person.image_url) {
        enqueue(
          db,
          accountId,
          "download_photo",
          { pictureCdnUrl: picture, personId: staging.person_id, linkedinConnectionId: staging.id },
          `photo:${urn}`,
          now,
        );
      }
    }
  }
  settings.connectionsCursor = result.nextCursor;
  const discovered = (
    db.prepare("SELECT count(*) AS n FROM linkedin_staging WHERE connected_account_id = ?").get(accountId) as {
      n: number;
    }
  ).n;
  settings.connectionsDiscovered = discovered;
  writeSettings(db, accountId, settings);
  if (result.nextCursor !== null) {
    enqueue(db, accountId, "connections_page", { cursor: result.nextCursor }, "connections", now);
  } else {
    db.prepare("UPDATE connected_account SET last_full_sync_at = ? WHERE id = ?").run(now, accountId);
  }
}

function stagingOf(db: Db, accountId: string, id: string): StagingRow {
  const row = db
    .prepare(
      "SELECT id, external_id, vanity_name, picture_url, person_id, enriched_at FROM linkedin_staging WHERE connected_account_id = ? AND id = ?",
    )
    .get(accountId, id) as StagingRow | undefined;
  if (!row) throw refusal("linkedin_result_unknown_connection");
  return row;
}

function completeProfile(db: Db, connection: ConnectionRow, taskId: string, record: ProfileRecord, now: number) {
  observe(db, connection.id, taskId, now, record);
  const experience = record.experience ? JSON.stringify(record.experience) : null;
  const updated = db
    .prepare(
      `UPDATE linkedin_staging SET display_name = coalesce(?, display_name), headline = coalesce(?, headline),
         vanity_name = coalesce(?, vanity_name), picture_url = coalesce(?, picture_url), experience_json = coalesce(?, experience_json),
         enriched_at = ?, updated_at = ? WHERE connected_account_id = ? AND external_id = ?`,
    )
    .run(
      record.displayName ?? null,
      record.headline ?? null,
      record.vanityName ?? null,
      record.pictureUrl ?? null,
      experience,
      now,
      now,
      connection.id,
      record.externalId,
    );
  if (updated.changes === 0) {
    // A profile asked for from elsewhere (a person page): keep the observation, stage it too.
    db.prepare(
      `INSERT INTO linkedin_staging (id, connected_account_id, external_id, vanity_name, display_name, headline, picture_url,
         experience_json, discovered_at, enriched_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      randomUUID(),
      connection.id,
      record.externalId,
      record.vanityName ?? null,
      record.displayName ?? null,
      record.headline ?? null,
      record.pictureUrl ?? null,
      experience,
      now,
      now,
      now,
    );
  }
  const settings = readSettings(connection);
  settings.profilesEnriched = (
    db
      .prepare("SELECT count(enriched_at) AS n FROM linkedin_staging WHERE connected_account_id = ?")
      .get(connection.id) as { n: number }
  ).n;
  writeSettings(db, connection.id, settings);
}

function completeContactInfo(
  db: Db,
  connection: ConnectionRow,
  taskId: string,
  result: Result<"fetch_contact_info">,
  now: number,
) {
  const staging = stagingOf(db, connection.id, result.linkedinConnectionId);
  observe(db, connection.id, taskId, now, {
    externalId: staging.external_id,
    recordKind: "contact",
    email: result.email,
    phone: result.phone,
  });
  db.prepare(
    "UPDATE linkedin_staging SET email = coalesce(?, email), phone = coalesce(?, phone), updated_at = ? WHERE id = ?",
  ).run(result.email, result.phone, now, staging.id);
  // A connection not linked yet belongs to the user's own card with the same address or number.
  if (staging.person_id === null) {
    const same = findPerson(
      db,
      { home: homeOf(db, connection.user_id) },
      { email: result.email ?? undefined, phone: result.phone ?? undefined },
    );
    if (same) {
      db.prepare("UPDATE linkedin_staging SET person_id = ?, match_status = 'linked', updated_at = ? WHERE id = ?").run(
        same.id,
        now,
        staging.id,
      );
    }
  }
}

function completePhoto(db: Db, connection: ConnectionRow, result: Result<"download_photo">, now: number) {
  const staging = stagingOf(db, connection.id, result.linkedinConnectionId);
  // Only a photo this connection uploaded may become a picture, and only of the card it is linked to.
  const photo = db
    .prepare(
      "SELECT id FROM linkedin_photo WHERE connected_account_id = ? AND staging_id = ? AND ? = '/api/v1/linkedin/photo/' || connected_account_id || '/' || id",
    )
    .get(connection.id, staging.id, result.pictureStorageUrl) as { id: string } | undefined;
  if (!photo) throw refusal("linkedin_result_unknown_photo");
  db.prepare("UPDATE linkedin_staging SET picture_storage_url = ?, updated_at = ? WHERE id = ?").run(
    result.pictureStorageUrl,
    now,
    staging.id,
  );
  if (staging.person_id && staging.person_id === result.personId) {
    db.prepare("UPDATE person SET image_url = ?, updated_at = ? WHERE id = ? AND image_url IS NULL").run(
      result.pictureStorageUrl,
      now,
      staging.person_id,
    );
  }
}

/** Takes in the result of a completed task, checked against its kind's shape. */
export function ingest(
  db: Db,
  connection: ConnectionRow,
  task: { id: string; kind: TaskKind },
  result: unknown,
  now: number,
) {
  if (task.kind === "connections_page") {
    completeConnectionsPage(db, connection, task.id, result as Result<"connections_page">, now);
  } else if (task.kind === "enrich_profile") {
    completeProfile(db, connection, task.id, (result as Result<"enrich_profile">).record, now);
  } else if (task.kind === "fetch_contact_info") {
    completeContactInfo(db, connection, task.id, result as Result<"fetch_contact_info">, now);
  } else {
    completePhoto(db, connection, result as Result<"download_photo">, now);
  }
}
