import type { ExperienceEntry } from "@pylo/contract";

// Pure readers of LinkedIn's internal API answers. The same entity arrives flat, with a nested
// `miniProfile`, or as an entity of the normalised `included` list; field names are tried in a
// fixed order. Nothing here throws: what cannot be found comes out empty.

type Obj = Record<string, unknown>;

const isObject = (value: unknown): value is Obj => typeof value === "object" && value !== null && !Array.isArray(value);

const objectAt = (value: unknown, key: string): Obj | undefined => {
  if (!isObject(value)) return undefined;
  const inner = value[key];
  return isObject(inner) ? inner : undefined;
};

/** A field's trimmed text, when it is a string with anything but blanks. */
const textAt = (value: unknown, key: string): string | undefined => {
  if (!isObject(value)) return undefined;
  const inner = value[key];
  if (typeof inner !== "string") return undefined;
  const trimmed = inner.trim();
  return trimmed === "" ? undefined : trimmed;
};

const listAt = (value: unknown, key: string): unknown[] | undefined => {
  if (!isObject(value)) return undefined;
  const inner = value[key];
  return Array.isArray(inner) ? inner : undefined;
};

const numberAt = (value: unknown, key: string): number | undefined => {
  if (!isObject(value)) return undefined;
  const inner = value[key];
  return typeof inner === "number" && Number.isFinite(inner) ? inner : undefined;
};

export interface ConnectionEntry {
  externalId: string;
  vanityName: string | null;
  displayName: string | null;
  headline: string | null;
  pictureUrl: string | null;
}

export interface ParsedProfile {
  externalId: string;
  vanityName: string | null;
  displayName: string | null;
  headline: string | null;
  pictureUrl: string | null;
  experience: ExperienceEntry[];
}

export function profileUrnOf(entity: unknown): string | null {
  const candidates = [
    textAt(entity, "entityUrn"),
    textAt(entity, "profileUrn"),
    textAt(entity, "*profile"),
    textAt(entity, "backendUrn"),
    textAt(objectAt(entity, "profile"), "entityUrn"),
  ];
  for (const value of candidates) {
    if (value === undefined) continue;
    if (value.includes("fsd_profile")) return value;
    if (value.includes("fs_miniProfile")) return value.replace("fs_miniProfile", "fsd_profile");
  }
  const member = textAt(entity, "objectUrn");
  return member?.startsWith("urn:li:member:") ? member : null;
}

export function personNameOf(entity: unknown): string | null {
  const first = textAt(entity, "firstName") ?? textAt(entity, "localizedFirstName");
  const last = textAt(entity, "lastName") ?? textAt(entity, "localizedLastName");
  if (first !== undefined || last !== undefined) return [first, last].filter((part) => part !== undefined).join(" ");
  return textAt(entity, "fullName") ?? textAt(entity, "name") ?? textAt(objectAt(entity, "title"), "text") ?? null;
}

export function pictureUrlOf(entity: unknown): string | null {
  const picture = objectAt(entity, "picture") ?? objectAt(entity, "profilePicture");
  const vector =
    objectAt(objectAt(picture, "displayImageReference") ?? picture, "vectorImage") ??
    objectAt(objectAt(objectAt(entity, "miniProfile"), "picture"), "vectorImage");
  if (!vector) return textAt(entity, "profilePictureDisplayImage") ?? null;
  const root = textAt(vector, "rootUrl");
  let best: { segment: string; width: number } | undefined;
  for (const artifact of listAt(vector, "artifacts") ?? []) {
    const segment = textAt(artifact, "fileIdentifyingUrlPathSegment");
    if (segment === undefined) continue;
    const width = numberAt(artifact, "width") ?? 0;
    if (!best || width > best.width) best = { segment, width };
  }
  return root !== undefined && best ? root + best.segment : null;
}

export function parseConnectionsPage(answer: unknown): { records: ConnectionEntry[]; nextStart: number | null } {
  const body: Obj = isObject(answer) ? answer : {};
  const records: ConnectionEntry[] = [];
  const seen = new Set<string>();

  const add = (candidate: Obj) => {
    const urn = profileUrnOf(candidate);
    if (urn === null || seen.has(urn)) return;
    seen.add(urn);
    const mini = objectAt(candidate, "miniProfile") ?? {};
    records.push({
      externalId: urn,
      vanityName:
        textAt(candidate, "publicIdentifier") ??
        textAt(candidate, "vanityName") ??
        textAt(mini, "publicIdentifier") ??
        null,
      displayName: personNameOf(candidate) ?? personNameOf(mini),
      headline: textAt(candidate, "headline") ?? textAt(mini, "occupation") ?? textAt(mini, "headline") ?? null,
      pictureUrl: pictureUrlOf(candidate) ?? pictureUrlOf(mini),
    });
  };

  const elements = listAt(body, "elements") ?? [];
  for (const element of elements) {
    if (isObject(element)) add(objectAt(element, "miniProfile") ?? element);
  }
  for (const entity of listAt(body, "included") ?? []) {
    if (!isObject(entity)) continue;
    if ((textAt(entity, "$type") ?? "").includes("Profile") || profileUrnOf(entity) !== null) add(entity);
  }

  const data = objectAt(body, "data");
  const references = listAt(data, "*elements") ?? [];
  const paging = objectAt(data, "paging") ?? objectAt(body, "paging");
  const start = numberAt(paging, "start") ?? 0;
  const count = numberAt(paging, "count") ?? 0;
  const total = numberAt(paging, "total");
  const seenCount = Math.max(elements.length, references.length, records.length);

  let nextStart: number | null = null;
  if (seenCount > 0) {
    const candidate = start + seenCount;
    if (total === undefined) {
      if (count > 0 && seenCount >= count) nextStart = candidate;
    } else if (candidate < total) {
      nextStart = candidate;
    }
  }
  return { records, nextStart };
}

/** Year and month joined by "-", the month not padded; null without a date object. */
function dateText(date: Obj | undefined): string | null {
  if (!date) return null;
  const year = date.year;
  const month = date.month;
  const hasYear = year !== undefined && year !== null;
  const hasMonth = month !== undefined && month !== null;
  if (hasYear && hasMonth) return `${String(year)}-${String(month)}`;
  if (hasYear) return String(year);
  return "";
}

export function parseProfile(answer: unknown): ParsedProfile | null {
  const body: Obj = isObject(answer) ? answer : {};
  let entity: Obj | undefined;
  if (profileUrnOf(body) !== null) {
    entity = body;
  } else {
    const first = listAt(body, "elements")?.[0];
    if (first && isObject(first)) entity = first;
  }
  entity ??=
    (listAt(body, "included") ?? []).find(
      (item): item is Obj => isObject(item) && profileUrnOf(item) !== null && textAt(item, "firstName") !== undefined,
    ) ?? objectAt(body, "profile");
  if (!entity) return null;

  const ownPositions = listAt(objectAt(body, "positionView"), "elements");
  const sources = [
    ...(ownPositions ?? ((textAt(body, "$type") ?? "").includes("Position") ? (listAt(body, "elements") ?? []) : [])),
    ...(listAt(body, "included") ?? []).filter((item) => (textAt(item, "$type") ?? "").includes("Position")),
  ];
  const experience: ExperienceEntry[] = [];
  for (const source of sources) {
    if (!isObject(source)) continue;
    const company = objectAt(source, "company");
    const companyName =
      textAt(source, "companyName") ??
      textAt(company, "name") ??
      textAt(objectAt(company, "miniCompany"), "name") ??
      textAt(objectAt(source, "companyUrn"), "name");
    const title = textAt(source, "title") ?? textAt(objectAt(source, "title"), "text");
    if (companyName === undefined && title === undefined) continue;
    const range = objectAt(source, "dateRange") ?? objectAt(source, "timePeriod");
    const startedOn = dateText(objectAt(range, "start") ?? objectAt(range, "startDate"));
    const endedOn = dateText(objectAt(range, "end") ?? objectAt(range, "endDate"));
    experience.push({
      ...(title !== undefined ? { title } : {}),
      ...(companyName !== undefined ? { companyName } : {}),
      startedOn,
      endedOn,
      current: endedOn === null || endedOn === "",
    });
  }

  return {
    externalId: profileUrnOf(entity) ?? textAt(entity, "entityUrn") ?? "",
    vanityName: textAt(entity, "publicIdentifier") ?? textAt(entity, "vanityName") ?? null,
    displayName: personNameOf(entity),
    headline: textAt(entity, "headline") ?? textAt(entity, "occupation") ?? null,
    pictureUrl: pictureUrlOf(entity),
    experience,
  };
}

export function parseContactInfo(answer: unknown): { email: string | null; phone: string | null } {
  const body: Obj = isObject(answer) ? answer : {};
  const rawEmail = body.emailAddress;
  const emailCandidates: unknown[] = Array.isArray(rawEmail)
    ? rawEmail
    : rawEmail
      ? [rawEmail]
      : (listAt(body, "emails") ?? []);
  let email: string | null = null;
  for (const candidate of emailCandidates) {
    const value =
      typeof candidate === "string" ? candidate : (textAt(candidate, "emailAddress") ?? textAt(candidate, "email"));
    if (value) {
      email = value;
      break;
    }
  }
  email ??= textAt(body, "emailAddress") ?? null;

  let phone: string | null = null;
  for (const candidate of listAt(body, "phoneNumbers") ?? listAt(body, "phones") ?? []) {
    const value =
      textAt(candidate, "number") ??
      textAt(objectAt(candidate, "phoneNumber"), "number") ??
      (typeof candidate === "string" ? candidate : undefined);
    if (value) {
      phone = value;
      break;
    }
  }
  return { email, phone };
}
