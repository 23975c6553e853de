-- dakoku.db: every stamp from the moment it is taken until long after upload.
BEGIN;

-- One row per stamp. Times are seconds since 1970-01-01 UTC; flag is one
-- character (" " normal, "A" corrected, "D" double stamp, "C" cancelled,
-- "S"); send is 0 unsent, 1 being sent, else the time of the upload.
CREATE TABLE dakoku (
    user_id         INTEGER,
    insert_datetime INTEGER,
    date            INTEGER,
    stamptime       INTEGER,
    kubun           INTEGER,
    flag            TEXT,
    send            INTEGER
);
CREATE INDEX dakoku_user_date ON dakoku(user_id, date);
CREATE INDEX dakoku_insert ON dakoku(insert_datetime);
-- Send state, then insert time: an upload batch (the oldest unsent rows) is
-- read straight off the index instead of sorting every unsent row each time.
CREATE INDEX dakoku_send ON dakoku(send, insert_datetime);

-- The recent stamps of the clock screen (kubun holds the category's name).
CREATE TABLE latest (
    stamptime INTEGER,
    name      TEXT,
    kubun     TEXT
);

-- Employees' requests, written by the data import; the terminal only reads.
CREATE TABLE shinsei (
    user_id INTEGER,
    date    INTEGER,
    status  INTEGER
);

-- Emptied with the stamps; nothing on the terminal reads or writes it.
CREATE TABLE error_user (
    user_id INTEGER,
    date    INTEGER,
    message TEXT
);

COMMIT;
