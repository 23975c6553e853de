-- kinmukubun.db: the service's work categories that name the shifts.
BEGIN;

CREATE TABLE kinku (
    kinku_code INTEGER,
    name       TEXT,
    name_s     TEXT,
    holiday    INTEGER
);

COMMIT;
