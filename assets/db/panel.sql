-- panel.db: the stamp buttons of the clock screen, the lunch-box menu, the
-- category pick lists and the time items.
BEGIN;

-- button_code keeps its four characters (leading zeros included); the three
-- codes after it repeat its digits as numbers.
CREATE TABLE panel (
    button_code     TEXT,
    gamen_code      INTEGER,
    page_code       INTEGER,
    pos_code        INTEGER,
    kubun           INTEGER,
    name            TEXT,
    need_mastercard INTEGER,
    touch_caption   TEXT
);
CREATE INDEX panel_gamen ON panel(gamen_code);

COMMIT;
