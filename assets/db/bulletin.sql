-- bulletin.db: the bulletin shown on the terminal.
BEGIN;

CREATE TABLE bulletin (
    title TEXT,
    line1 TEXT,
    line2 TEXT,
    line3 TEXT
);

COMMIT;
