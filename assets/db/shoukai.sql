-- shoukai.db: the results the attendance service worked out, kept as texts.
BEGIN;

CREATE TABLE shoukai_title (
    title1 TEXT,
    title2 TEXT,
    title3 TEXT
);

CREATE TABLE shoukai_label (
    label1 TEXT,
    label2 TEXT,
    label3 TEXT,
    label4 TEXT,
    label5 TEXT,
    label6 TEXT,
    label7 TEXT,
    label8 TEXT,
    label9 TEXT,
    label10 TEXT,
    label11 TEXT,
    label12 TEXT,
    label13 TEXT,
    label14 TEXT,
    label15 TEXT,
    label16 TEXT,
    label17 TEXT,
    label18 TEXT
);

CREATE TABLE shoukai_user (
    user_id TEXT,
    message TEXT,
    value1 TEXT,
    value2 TEXT,
    value3 TEXT,
    value4 TEXT,
    value5 TEXT,
    value6 TEXT,
    value7 TEXT,
    value8 TEXT,
    value9 TEXT,
    value10 TEXT,
    value11 TEXT,
    value12 TEXT,
    value13 TEXT,
    value14 TEXT,
    value15 TEXT,
    value16 TEXT,
    value17 TEXT,
    value18 TEXT
);

COMMIT;
