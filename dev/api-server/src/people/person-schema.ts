// Tables of the person profile: stations that need no company record, a station's own text and
// whether it was entered by hand, a person's own role, and the history of list entries that the
// profile's timeline reads (written by triggers, so every path that changes members records it).
export const PERSON_PROFILE_MIGRATION = `
  CREATE TABLE employment_new (
    id TEXT PRIMARY KEY,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    company_id TEXT REFERENCES company(id) ON DELETE SET NULL,
    -- The company as the station names it; kept when the company record goes.
    company_name TEXT,
    title TEXT,
    started_on TEXT,
    ended_on TEXT,
    is_current INTEGER NOT NULL DEFAULT 1,
    description TEXT,
    manual INTEGER NOT NULL DEFAULT 0
  );
  INSERT INTO employment_new (id, person_id, company_id, company_name, title, started_on, ended_on, is_current)
    SELECT e.id, e.person_id, e.company_id, c.name, e.title, e.started_on, e.ended_on, e.is_current
    FROM employment e LEFT JOIN company c ON c.id = e.company_id;
  DROP TABLE employment;
  ALTER TABLE employment_new RENAME TO employment;
  CREATE INDEX employment_person ON employment(person_id);
  CREATE INDEX employment_company ON employment(company_id);
  CREATE INDEX employment_current ON employment(person_id, is_current);

  ALTER TABLE person ADD COLUMN role TEXT;
  CREATE INDEX person_email_lower ON person_email(lower(email));
  CREATE INDEX company_email_lower ON company_email(lower(email));

  CREATE TABLE list_entry_event (
    list_id TEXT NOT NULL,
    subject_id TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('list_entry.added', 'list_entry.removed', 'list_entry.status_changed')),
    from_stage TEXT,
    to_stage TEXT,
    occurred_at INTEGER NOT NULL
  );
  CREATE INDEX list_entry_event_subject ON list_entry_event(subject_id, occurred_at);
  INSERT INTO list_entry_event (list_id, subject_id, kind, occurred_at)
    SELECT list_id, subject_id, 'list_entry.added', added_at FROM list_member;
  CREATE TRIGGER list_member_added AFTER INSERT ON list_member BEGIN
    INSERT INTO list_entry_event (list_id, subject_id, kind, occurred_at)
    VALUES (NEW.list_id, NEW.subject_id, 'list_entry.added', NEW.added_at);
  END;
  CREATE TRIGGER list_member_removed AFTER DELETE ON list_member BEGIN
    INSERT INTO list_entry_event (list_id, subject_id, kind, occurred_at)
    VALUES (OLD.list_id, OLD.subject_id, 'list_entry.removed', CAST(unixepoch('subsec') * 1000 AS INTEGER));
  END;
  CREATE TRIGGER list_stage_entered AFTER INSERT ON list_stage_assignment BEGIN
    INSERT INTO list_entry_event (list_id, subject_id, kind, to_stage, occurred_at)
    VALUES (NEW.list_id, NEW.subject_id, 'list_entry.status_changed',
      (SELECT name FROM list_stage WHERE id = NEW.stage_id), NEW.entered_at);
  END;
  CREATE TRIGGER list_stage_moved AFTER UPDATE OF stage_id ON list_stage_assignment
  WHEN OLD.stage_id IS NOT NEW.stage_id BEGIN
    INSERT INTO list_entry_event (list_id, subject_id, kind, from_stage, to_stage, occurred_at)
    VALUES (NEW.list_id, NEW.subject_id, 'list_entry.status_changed',
      (SELECT name FROM list_stage WHERE id = OLD.stage_id), (SELECT name FROM list_stage WHERE id = NEW.stage_id),
      NEW.entered_at);
  END;
`;
