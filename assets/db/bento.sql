-- bento.db: lunch-box orders and the close markers of their order windows.
BEGIN;

-- One row per ordered lunch box. "order" is an SQL keyword, so statements
-- write the name in brackets. Times are seconds since 1970-01-01 UTC.
CREATE TABLE [order] (
    button_code      TEXT,
    date             INTEGER,
    page_code        INTEGER,
    pos_code         INTEGER,
    user_id          INTEGER,
    kubun            INTEGER,
    timestamp_order  INTEGER,
    timestamp_print  INTEGER,
    timestamp_close  INTEGER,
    timestamp_dakoku INTEGER
);
CREATE INDEX order_date ON [order](date, page_code);

COMMIT;
