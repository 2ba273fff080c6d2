// Tables of the network screen's changes: cards linked as one person within a team, the
// addresses a converted contact leaves with its company, and the places the filters search.
export const NETWORK_MIGRATION = `
  -- Cards of different members that stand for the same person in a team's view.
  CREATE TABLE person_link (
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    primary_person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    linked_by TEXT NOT NULL,
    linked_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, person_id)
  );
  CREATE INDEX person_link_primary ON person_link(account_id, primary_person_id);

  -- Addresses that belong to a company; a sync must not turn them into people again.
  CREATE TABLE company_email (
    id TEXT PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES company(id) ON DELETE CASCADE,
    email TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX company_email_email ON company_email(email);

  CREATE TABLE place (
    id TEXT PRIMARY KEY,
    label TEXT NOT NULL,
    lat REAL NOT NULL,
    lng REAL NOT NULL
  );
  INSERT INTO place (id, label, lat, lng) VALUES
    ('a03881a5-52b5-52c5-8f09-e6cecb62c233', 'Berlin, Deutschland', 52.52, 13.405),
    ('124c4db7-8dc2-507e-a255-de28e6581353', 'Hamburg, Deutschland', 53.551, 9.994),
    ('86e25ed4-056f-5fc1-ba75-007565a50ad1', 'München, Deutschland', 48.137, 11.575),
    ('aa2fe2e5-e504-5b28-a043-a90e0ac93358', 'Köln, Deutschland', 50.938, 6.96),
    ('b558e473-5276-592b-8770-3f636614d836', 'Frankfurt am Main, Deutschland', 50.11, 8.682),
    ('dac87a3d-d6a8-5133-ab7c-d5dff86a0e9a', 'Stuttgart, Deutschland', 48.776, 9.183),
    ('81bf260d-79f7-5f0e-8158-95308266ff84', 'Düsseldorf, Deutschland', 51.228, 6.773),
    ('43d693f9-e7f5-5ba9-9cb5-f2ec6946a2e4', 'Leipzig, Deutschland', 51.34, 12.375),
    ('50006bb6-9de9-59e5-85b4-5e86b76a5d7e', 'Dresden, Deutschland', 51.05, 13.738),
    ('8335897a-c628-5e0f-ae8a-af3ab8457981', 'Hannover, Deutschland', 52.376, 9.732),
    ('737b2fda-4acb-53f3-9daa-628751e0d0dc', 'Nürnberg, Deutschland', 49.452, 11.077),
    ('da559874-5c86-5a1b-bba9-6aabf7312a77', 'Bremen, Deutschland', 53.079, 8.802),
    ('5be7a54d-367e-54a3-b332-3807a1472a4b', 'Freiburg im Breisgau, Deutschland', 47.999, 7.842),
    ('5f210353-0f32-5ed1-8721-9f9938e07f9b', 'Münster, Deutschland', 51.961, 7.626),
    ('6ad392aa-07ce-558a-9240-401be78aef2f', 'Karlsruhe, Deutschland', 49.007, 8.404),
    ('e7e9799b-cdbe-59ac-ba06-98587af48872', 'Mannheim, Deutschland', 49.487, 8.466),
    ('ffd7f7ff-46bb-556c-b482-ce3e3efce21e', 'Dortmund, Deutschland', 51.514, 7.468),
    ('8802cf22-de18-5443-919e-285f3a50faa1', 'Essen, Deutschland', 51.456, 7.012),
    ('3a9cdb57-6116-5063-9504-7163ea5e0697', 'Bonn, Deutschland', 50.737, 7.098),
    ('3ebac540-59ec-5716-9ec8-842047f385d5', 'Heidelberg, Deutschland', 49.398, 8.672),
    ('df813aa7-689f-5742-9cbb-e812e494d985', 'Potsdam, Deutschland', 52.39, 13.065),
    ('762610cf-e9ba-5d94-b65b-43220c4c44e1', 'Kiel, Deutschland', 54.323, 10.123),
    ('490e87d8-d753-592f-b67e-3da3a2aba4e0', 'Rostock, Deutschland', 54.092, 12.099),
    ('5ffc2185-f744-56be-926d-6450754eea2e', 'Augsburg, Deutschland', 48.371, 10.898),
    ('7bb1282e-d8a2-5ab6-8d66-2e479a922214', 'Regensburg, Deutschland', 49.013, 12.101),
    ('8db792ce-19ef-57c3-8243-162ae15b1de0', 'Mainz, Deutschland', 49.993, 8.247),
    ('1727893c-8575-505a-b8c7-76dfe98adfa7', 'Wiesbaden, Deutschland', 50.078, 8.24),
    ('1a2d1d82-9f80-536b-adcb-a1b70a1189e6', 'Aachen, Deutschland', 50.776, 6.084),
    ('2af75026-acea-5e02-b2a6-9bf3d65ec0e2', 'Erfurt, Deutschland', 50.978, 11.029),
    ('030c8ccc-1301-5c5e-b6fd-11a544f79a82', 'Wien, Österreich', 48.208, 16.373),
    ('8f3ab02f-b577-5aa1-b68b-610698172eee', 'Graz, Österreich', 47.071, 15.439),
    ('ca929b1d-acdc-520e-beff-324d9b8e5db6', 'Zürich, Schweiz', 47.377, 8.541),
    ('77e1e3af-3687-54cc-9590-3faeb00a96ce', 'Basel, Schweiz', 47.559, 7.589),
    ('2431f545-82cb-52cc-9c0e-743f4ac0f927', 'Bern, Schweiz', 46.948, 7.447);

  CREATE INDEX relationship_user ON relationship(user_id, person_id);
  CREATE INDEX person_tag_tag ON person_tag(tag_id);
  CREATE INDEX list_member_subject ON list_member(subject_id);
  CREATE INDEX employment_current ON employment(person_id, is_current);
`;
