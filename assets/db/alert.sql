-- alert.db: alerts the attendance services send for employees.
BEGIN;

-- One row per alert, identified by (user_id, code, key). Times are seconds
-- since 1970-01-01 UTC; shown_date is 0 until the clock screen showed it.
CREATE TABLE alert2 (
    user_id    INTEGER,
    code       INTEGER,
    key        INTEGER,
    level      INTEGER,
    type       INTEGER,
    message    TEXT,
    recv_date  INTEGER,
    shown_date INTEGER
);
CREATE INDEX alert2_user ON alert2(user_id, code, key);

-- Tables of an earlier alert format; only ever emptied.
CREATE TABLE alert (
    user_id   INTEGER,
    code      INTEGER,
    message   TEXT,
    recv_date INTEGER
);
CREATE TABLE alert_shown (
    user_id    INTEGER,
    code       INTEGER,
    shown_date INTEGER
);

COMMIT;
