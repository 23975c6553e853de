-- setting.db: the terminal's settings, their key types for the settings
-- screens, sounds, the weekly chime schedule, data-update and communication
-- records, and the Wi-Fi and proxy credentials.
BEGIN;

-- One integer per setting. item, value and update_time come first, in this
-- order: the settings upload reads them by position.
CREATE TABLE setting (
    item        TEXT NOT NULL DEFAULT '',
    value       INTEGER,
    update_time INTEGER DEFAULT 0,
    jname       TEXT NOT NULL UNIQUE,
    min         INTEGER,
    max         INTEGER
);
CREATE UNIQUE INDEX setting_item ON setting(item) WHERE item <> '';

CREATE TABLE manual (
    name    TEXT NOT NULL UNIQUE,
    jname   TEXT,
    keytype TEXT,
    report  TEXT,
    method  TEXT
);

CREATE TABLE sound (
    jname TEXT NOT NULL UNIQUE,
    value TEXT,
    init  TEXT
);

-- 320 rows addressed by ROWID: kind + 2 * (entry + 20 * day group).
CREATE TABLE chime (
    jname       TEXT,
    value       INTEGER,
    update_time INTEGER DEFAULT 0
);

CREATE TABLE data_update (
    kind_num    INTEGER NOT NULL UNIQUE,
    count       INTEGER NOT NULL DEFAULT 0,
    update_time INTEGER DEFAULT 0
);

CREATE TABLE tsushin (
    jname        TEXT NOT NULL UNIQUE,
    updated_time INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE info (
    unique_key TEXT,
    serv_url   TEXT
);

CREATE TABLE wifi (
    jname    TEXT NOT NULL UNIQUE,
    ssid     TEXT NOT NULL DEFAULT '',
    password TEXT NOT NULL DEFAULT '',
    security TEXT NOT NULL DEFAULT ''
);

CREATE TABLE proxy (
    jname    TEXT NOT NULL UNIQUE,
    id       TEXT NOT NULL DEFAULT '',
    password TEXT NOT NULL DEFAULT ''
);

-- The weekly chime schedule ships empty: every time and sound row -1.
WITH RECURSIVE
    days(g, day) AS (VALUES (0, '毎日'), (1, '日'), (2, '月'), (3, '火'), (4, '水'),
                            (5, '木'), (6, '金'), (7, '土')),
    slots(s) AS (SELECT 0 UNION ALL SELECT s + 1 FROM slots WHERE s < 19),
    kinds(k, label) AS (VALUES (1, '時刻'), (2, '音源'))
INSERT INTO chime (rowid, jname, value, update_time)
SELECT k + 2 * (s + 20 * g), label || '(' || day || printf('%02d', s) || ')', -1, 0
FROM days, slots, kinds
ORDER BY k + 2 * (s + 20 * g);

COMMIT;
