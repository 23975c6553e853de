-- shift.db: planned shifts and the time of the last shift download.
BEGIN;

CREATE TABLE shift (
    user_id    INTEGER,
    date       INTEGER,
    kinku_code INTEGER
);
CREATE INDEX shift_user_date ON shift(user_id, date);

CREATE TABLE lastupdate (
    lastupdate INTEGER
);

COMMIT;
