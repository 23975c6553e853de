-- master.db: employees, their cards and finger templates, the terminal's
-- master and data-entry cards, groups and the request-alert switch.
-- Inserts give values by position, so the column order is part of the format.
BEGIN;

-- Position 5 is written "0" for a new employee: an ordinary employee's auth.
CREATE TABLE master (
    user_id    INTEGER,
    name       TEXT,
    password   TEXT,
    group_code INTEGER,
    auth       INTEGER,
    login_name TEXT,
    name_kana  TEXT,
    reserved   TEXT
);
CREATE INDEX master_user ON master(user_id);

CREATE TABLE card (
    card_id      TEXT,
    card_type    TEXT,
    id_length    INTEGER,
    reg_datetime INTEGER,
    user_id      INTEGER,
    reserved     INTEGER
);
CREATE INDEX card_user ON card(user_id);
CREATE INDEX card_number ON card(card_id COLLATE NOCASE);

-- auth: 2 master card, 1 data-entry card.
CREATE TABLE card_auth (
    card_id      TEXT,
    card_type    TEXT,
    id_length    INTEGER,
    reg_datetime INTEGER,
    auth         INTEGER
);

CREATE TABLE user_group (
    group_code INTEGER,
    name       TEXT
);

-- data1 and data2: Base64 of the two fingers' templates.
CREATE TABLE finger (
    fv_id        TEXT,
    user_id      INTEGER,
    reg_datetime INTEGER,
    reserved     INTEGER,
    data1        TEXT,
    data2        TEXT
);
CREATE INDEX finger_user ON finger(user_id);

CREATE TABLE wee_setting (
    user_id INTEGER,
    alert   INTEGER
);

COMMIT;
