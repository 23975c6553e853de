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

-- ---------------------------------------------------------------------------
-- Settings. One row per setting; -1 means unset. A band is two rows named
-- with "(開始)" and "(終了)", an IPv4 address four rows named with 0 to 3.
-- The item key is the name under which the attendance services know an
-- operation setting; settings of the terminal itself (network, codes, menu
-- slots, demo, magnetic layouts) carry none and are never uploaded.
-- Where no value was given to us, the comment says "shipped" and the value is
-- the one we deliver the terminal with.
-- ---------------------------------------------------------------------------
INSERT INTO setting (item, value, update_time, jname, min, max) VALUES
-- System settings 1: business day and stamp modes (minutes of the day).
-- Shipped: the business day changes at 05:00 for every kind.
('shukkin_higawari',           300, 0, '出勤日替時刻',               0, 1439),
('taikin_higawari',            300, 0, '退勤日替時刻',               0, 1439),
('gaishutsu_sainyuu_higawari', 300, 0, '外出再入日替時刻',           0, 1439),
('jiyuu_higawari',             300, 0, '事由日替時刻',               0, 1439),
-- Shipped: no clock-in / clock-out mode band and no clock-in-disabled band.
('shukkin_mode_start',          -1, 0, '出勤モード(開始)',          -1, 1439),
('shukkin_mode_end',            -1, 0, '出勤モード(終了)',          -1, 1439),
('taikin_mode_start',           -1, 0, '退勤モード(開始)',          -1, 1439),
('taikin_mode_end',             -1, 0, '退勤モード(終了)',          -1, 1439),
('shukkin_mukou_start',         -1, 0, '出勤無効時間帯(開始)',      -1, 1439),
('shukkin_mukou_end',           -1, 0, '出勤無効時間帯(終了)',      -1, 1439),
-- Clock-screen design 0 to 2; shipped 2, the fixed four-button panel, so a
-- terminal without a configured panel can stamp at once.
('tokei_gamen',                  2, 0, '時計画面',                   0, 2),
-- Shipped: 24-hour clock.
('tokei_hyouji',                 1, 0, '時計表示',                   0, 1),
-- Shipped: touch priority off, 10 s when switched on.
('touch_yusen',                  0, 0, 'タッチ選択優先',             0, 1),
('touch_yusen_byousuu',         10, 0, 'タッチ選択優先秒数',         1, 99),
-- Shipped: back to the clock screen after 1 minute, to the first panel page
-- after 10 s (0 switches either off).
('tokei_modori_jikan',           1, 0, '時計画面に戻る時間',         0, 99),
('daiichi_modori_byousuu',      10, 0, '第1画面に戻る秒数',          0, 99),
-- Shipped: missing clock-in / clock-out messages off.
('shuttaikin_dakoku_error',      0, 0, '出退勤打刻エラー処理',       0, 1),

-- System settings 2: volumes 0 to 3 (shipped 中), sounds (-1: the buzzer).
('touch_volume',                 2, 0, 'タッチ音量',                 0, 3),
('buzzer_volume',                2, 0, 'ブザー音量',                 0, 3),
('speaker_volume',               2, 0, '内部スピーカー音量',         0, 3),
('card_ok_sound',               -1, 0, 'カード読取OK音',            -1, 19),
('card_ng_sound',               -1, 0, 'カード読取NG音',            -1, 19),
('shukkin_sound',               -1, 0, '出勤音',                    -1, 19),
('taikin_sound',                -1, 0, '退勤音',                    -1, 19),
-- Shipped: backlight off after 10 idle minutes (0 keeps it on).
('backlight_jikan',             10, 0, 'バックライト点灯時間',       0, 99),
-- Shipped: a repeated stamp within 60 s cancels the earlier one.
('nijuu_dakoku_byousuu',        60, 0, '二重打刻有効秒数',           0, 999),
('nijuu_jiyuu_byousuu',         60, 0, '二重事由有効秒数',           0, 999),
-- The services always send these two as 0 and 5.
('multi_select_enable',          0, 0, '複数区分選択',               0, 1),
('multi_select_seconds',         5, 0, '複数区分選択有効秒数',       0, 99),
('kousuu_kanri',                 0, 0, '作業別時間集計',             0, 1),
('shikaku_shougai_taiou',        0, 0, '視覚障がい者対応',           0, 1),

-- System settings 3. Shipped: rest-interval notice off, 11 hours when on;
-- results on the information line; daily reboot on at 03:00 (the value is
-- minutes of the day, its range is in hours, as its editor compares hours).
('interval_tsuuchi',             0, 0, 'インターバル通知機能',       0, 1),
('interval_jikan',             660, 0, 'インターバル時間',           0, 2879),
('dakoku_hyouji',                1, 0, '打刻表示',                   0, 1),
('reboot_kinou',                 1, 0, 'リブート機能',               0, 1),
('reboot_jikantai',            180, 0, 'リブート時間帯',             0, 23),

-- Lunch-box settings. Shipped: no order window, orders up to 7 days ahead,
-- no early send, no meal ticket.
('bento_uketsuke_jikantai0_start', -1, 0, '弁当受付時間帯1(開始)',  -1, 1439),
('bento_uketsuke_jikantai0_end',   -1, 0, '弁当受付時間帯1(終了)',  -1, 1439),
('bento_uketsuke_jikantai1_start', -1, 0, '弁当受付時間帯2(開始)',  -1, 1439),
('bento_uketsuke_jikantai1_end',   -1, 0, '弁当受付時間帯2(終了)',  -1, 1439),
('bento_uketsuke_jikantai2_start', -1, 0, '弁当受付時間帯3(開始)',  -1, 1439),
('bento_uketsuke_jikantai2_end',   -1, 0, '弁当受付時間帯3(終了)',  -1, 1439),
('bento_uketsuke_jikantai3_start', -1, 0, '弁当受付時間帯4(開始)',  -1, 1439),
('bento_uketsuke_jikantai3_end',   -1, 0, '弁当受付時間帯4(終了)',  -1, 1439),
('bento_uketsuke_nissuu',        7, 0, '弁当受付日数',               0, 31),
('shimekirimae_data_soushin',    0, 0, '弁当締切前データ送信',       0, 1),
('shokken_insatsu',              0, 0, '食券の印刷',                 0, 1),
('pair_print',                   0, 0, '食券2枚印刷',                0, 1),
('shokken_youshigire',           0, 0, '食券用紙切れ時の処理',       0, 1),
('shokken_format',               0, 0, '食券のフォーマット',         0, 2),

-- Inquiry and print settings. Shipped: every inquiry allowed, printing off
-- (the receipt printer is an option); 31 days to look back, 7 to correct.
('shift_kakunin',                1, 0, 'シフト確認',                 0, 1),
('kojin_todokede',               1, 0, '個人別届出',                 0, 1),
('kojin_kinmu_shoukai',          1, 0, '個人別勤務照会',             0, 1),
('kojin_jisseki_shoukai',        1, 0, '個人別実績照会',             0, 1),
('hibetsu_kinmu_shoukai',        1, 0, '日別勤務照会',               0, 1),
('hibetsu_error_shoukai',        1, 0, '日別勤務エラー照会',         0, 1),
('alert_shoukai',                1, 0, 'アラート照会',               0, 1),
('data_shoukai_nissuu',         31, 0, 'データ照会日数',             0, 99),
('shuusei_data_nyuuryoku_hanni', 7, 0, '修正データの入力範囲',       0, 99),
('kojin_kinmu_insatsu',          0, 0, '個人別勤務照会印刷',         0, 1),
('kojin_jisseki_insatsu',        0, 0, '個人別実績照会印刷',         0, 1),
('hibetsu_kinmu_insatsu',        0, 0, '日別勤務照会印刷',           0, 1),
('hibetsu_error_insatsu',        0, 0, '日別勤務エラー照会印刷',     0, 1),
('alert_insatsu',                0, 0, 'アラート照会印刷',           0, 1),
('kojin_dakoku_shoukai',         1, 0, '個人別打刻照会',             0, 1),
('hibetsu_dakoku_shoukai',       1, 0, '日別打刻照会',               0, 1),
('kojin_dakoku_insatsu',         0, 0, '個人別打刻照会印刷',         0, 1),
('hibetsu_dakoku_insatsu',       0, 0, '日別打刻照会印刷',           0, 1),

-- Administrator settings. Shipped: card registration entry on; times may not
-- be corrected on the inquiry screens, and need a master card when allowed;
-- the two day-change times may differ by up to 6 hours; standard in/out mode.
('card_touroku',                 1, 0, '非接触カードの登録',         0, 1),
('jikoku_shuusei',               0, 0, '照会画面で時刻修正許可',     0, 1),
('jikoku_shuusei_need_card',     1, 0, '時刻修正の操作制限',         0, 1),
('shuttaikin_hanni',           360, 0, '出勤退勤日替時刻差範囲',     0, 1439),
('shuttaikin_mode',              0, 0, '出勤退勤モード',             0, 4),
-- Shipped: no administrator password (the code is never shown or logged).
('',                            -1, 0, '管理者パスワード',          -1, 999999),

-- Chime output: 0 internal speaker, 1 external, 2 both, 3 relay contact,
-- closed for 接点出力秒数 seconds. Shipped: internal speaker, 3 s.
('chime_output',                 0, 0, 'チャイム出力',               0, 3),
('chime_output_seconds',         3, 0, '接点出力秒数',               1, 99),

-- Communication timing: first request at 通信開始秒 after the hour, then
-- every 通信周期 seconds. Shipped: on the hour, hourly.
('start_sec',                    0, 0, '通信開始秒',                 0, 3599),
('cycle_sec',                 3600, 0, '通信周期',                  60, 86400),
-- The service's band without communication, stored as the service sends it.
('unserviced_start',            -1, 0, '通信休止時間帯(開始)',      -1, 86399),
('unserviced_end',              -1, 0, '通信休止時間帯(終了)',      -1, 86399),

-- Time synchronisation. Shipped: NTP off, no server, 04:00 when on.
('ntp_use',                      0, 0, 'NTPサーバーを使用',          0, 1),
('ntp_server0',                 -1, 0, 'NTPサーバー0',               0, 255),
('ntp_server1',                 -1, 0, 'NTPサーバー1',               0, 255),
('ntp_server2',                 -1, 0, 'NTPサーバー2',               0, 255),
('ntp_server3',                 -1, 0, 'NTPサーバー3',               0, 255),
('ntp_time',                   240, 0, 'NTPサーバーの同期時刻',      0, 1439),

-- Web API port of the terminal. Shipped: 80.
('port_number',                 80, 0, 'ポート番号',                 1, 65535),

-- Telephone line switching (Basic). Shipped: off, no window.
('modem_method',                 0, 0, '回線切替機能',               0, 1),
('modem_time_start',            -1, 0, '回線切替時間帯(開始)',      -1, 1439),
('modem_time_end',              -1, 0, '回線切替時間帯(終了)',      -1, 1439),
('modem_method_kirikae',         0, 0, '着信切替',                   0, 1),

-- Network. Shipped: wired, DHCP with the name server from DHCP (Cloud and
-- Velto); Basic always uses the fixed wired address below.
('',                             0, 0, '無線LAN',                    0, 1),
('',                             1, 0, 'DHCP',                       0, 1),
('',                             1, 0, 'DHCP(無線)',                 0, 1),
('',                             1, 0, 'DNSの設定',                  0, 1),
('',                           192, 0, 'IPアドレス0',                0, 255),
('',                           168, 0, 'IPアドレス1',                0, 255),
('',                             1, 0, 'IPアドレス2',                0, 255),
('',                           100, 0, 'IPアドレス3',                0, 255),
('',                           255, 0, 'サブネットマスク0',          0, 255),
('',                           255, 0, 'サブネットマスク1',          0, 255),
('',                           255, 0, 'サブネットマスク2',          0, 255),
('',                             0, 0, 'サブネットマスク3',          0, 255),
('',                           192, 0, 'ゲートウェイ0',              0, 255),
('',                           168, 0, 'ゲートウェイ1',              0, 255),
('',                             1, 0, 'ゲートウェイ2',              0, 255),
('',                             1, 0, 'ゲートウェイ3',              0, 255),
('',                           192, 0, 'DNS(共通)0',                 0, 255),
('',                           168, 0, 'DNS(共通)1',                 0, 255),
('',                             1, 0, 'DNS(共通)2',                 0, 255),
('',                             1, 0, 'DNS(共通)3',                 0, 255),
('',                            -1, 0, 'IPアドレス(無線)0',          0, 255),
('',                            -1, 0, 'IPアドレス(無線)1',          0, 255),
('',                            -1, 0, 'IPアドレス(無線)2',          0, 255),
('',                            -1, 0, 'IPアドレス(無線)3',          0, 255),
('',                            -1, 0, 'サブネットマスク(無線)0',    0, 255),
('',                            -1, 0, 'サブネットマスク(無線)1',    0, 255),
('',                            -1, 0, 'サブネットマスク(無線)2',    0, 255),
('',                            -1, 0, 'サブネットマスク(無線)3',    0, 255),
('',                            -1, 0, 'ゲートウェイ(無線)0',        0, 255),
('',                            -1, 0, 'ゲートウェイ(無線)1',        0, 255),
('',                            -1, 0, 'ゲートウェイ(無線)2',        0, 255),
('',                            -1, 0, 'ゲートウェイ(無線)3',        0, 255),

-- Proxy. Shipped: none.
('',                             0, 0, 'プロキシ設定',               0, 1),
('',                             0, 0, 'プロキシ認証',               0, 1),
('',                            -1, 0, 'プロキシアドレス0',          0, 255),
('',                            -1, 0, 'プロキシアドレス1',          0, 255),
('',                            -1, 0, 'プロキシアドレス2',          0, 255),
('',                            -1, 0, 'プロキシアドレス3',          0, 255),
('',                            -1, 0, 'プロキシポート番号',         1, 65535),

-- Date and time editors: the rows keep the last entry, -1 before any.
('',                            -1, 0, '年月日設定1',             2015, 2050),
('',                            -1, 0, '年月日設定2',                1, 12),
('',                            -1, 0, '年月日設定3',                1, 31),
('',                            -1, 0, '時刻設定',                   0, 1439),

-- Clock-screen menu slots: a button id 0 to 9, -1 empty. Shipped:
-- 個人別勤務照会, 個人別実績照会, 日別勤務照会, シフト確認, メニュー.
('',                             2, 0, '時計画面メニュー0',         -1, 9),
('',                             3, 0, '時計画面メニュー1',         -1, 9),
('',                             4, 0, '時計画面メニュー2',         -1, 9),
('',                             7, 0, '時計画面メニュー3',         -1, 9),
('',                             1, 0, '時計画面メニュー4',         -1, 9),
('',                            -1, 0, '時計画面メニュー5',         -1, 9),
('',                            -1, 0, '時計画面メニュー6',         -1, 9),

-- Demo settings. Shipped: all off, no demo employee.
('',                             0, 0, 'デモモード',                 0, 1),
('',                             0, 0, '不法侵入アラートデモ',       0, 1),
('',                            -1, 0, 'ストレスアラートID',        -1, 999999999),
('',                             0, 0, 'スクリーンショット',         0, 1),

-- Magnetic card layouts 0 to 2 (character positions on the track, 2 being
-- the first character after the start sentinel; security numbers of four
-- digits). Shipped: no layout, so only the administrator cards read until
-- one is set.
('',                            -1, 0, 'ID番号読取位置0(開始)',      2, 69),
('',                            -1, 0, 'ID番号読取位置0(終了)',      2, 69),
('',                            -1, 0, 'セキュリティ開始位置0',      2, 66),
('',                            -1, 0, 'セキュリティ番号10',         0, 9999),
('',                            -1, 0, 'セキュリティ番号20',         0, 9999),
('',                            -1, 0, 'ID番号読取位置1(開始)',      2, 69),
('',                            -1, 0, 'ID番号読取位置1(終了)',      2, 69),
('',                            -1, 0, 'セキュリティ開始位置1',      2, 66),
('',                            -1, 0, 'セキュリティ番号11',         0, 9999),
('',                            -1, 0, 'セキュリティ番号21',         0, 9999),
('',                            -1, 0, 'ID番号読取位置2(開始)',      2, 69),
('',                            -1, 0, 'ID番号読取位置2(終了)',      2, 69),
('',                            -1, 0, 'セキュリティ開始位置2',      2, 66),
('',                            -1, 0, 'セキュリティ番号12',         0, 9999),
('',                            -1, 0, 'セキュリティ番号22',         0, 9999),

-- Access codes and built-in administrator cards, kept here rather than in
-- the program so they can be changed per site; never uploaded, never shown.
-- Settings top menu: Normal -> Master (also the all-stamp code of the
-- communication screens) and Master -> Maintenance.
('',                        731468, 0, 'マスターモード暗証番号',     0, 999999),
('',                        592736, 0, 'メンテナンスモード暗証番号', 0, 999999),
-- The code of the USB transfers.
('',                        604917, 0, 'USB転送暗証番号',            0, 999999),
-- Numbers of the built-in magnetic master and data-entry cards.
('',                     437261548, 0, '磁気マスターカード番号',     0, 999999999),
('',                     537261548, 0, '磁気データ入力カード番号',   0, 999999999);

-- Built-in texts of the cloud clients, used when the parameter files leave
-- them empty. They are texts, so they carry no range; shipped values.
INSERT INTO setting (item, value, update_time, jname, min, max) VALUES
('', 'https://cloud.halvern.example/hvcloud/WebService', 0, 'クラウド既定URL',           NULL, NULL),
('', 'HXCTEST01',                                        0, 'クラウドテストキー',         NULL, NULL),
('', 'HXCLD',                                            0, 'クラウドキー接頭辞',         NULL, NULL),
('', 'k7Qm2Xv9Lr4Tz8N',                                  0, 'クラウドトークンパラメータ', NULL, NULL),
('', 'https://velto.halvern.example/api/communication/', 0, 'ヴェルト既定URL',           NULL, NULL),
('', 'HXVTEST001',                                       0, 'ヴェルトテストキー',         NULL, NULL),
('', 'HXVLT',                                            0, 'ヴェルトキー接頭辞',         NULL, NULL);

-- Settings detail screens: the host that the name-server check resolves
-- through the typed server. A name every public resolver answers; a text,
-- so no range; never uploaded.
INSERT INTO setting (item, value, update_time, jname, min, max) VALUES
('', 'www.example.com',                                  0, '名前解決確認ホスト',         NULL, NULL);

-- The key of the day code that guards the USB backup and restore (eight digits
-- of an HMAC of the local date under this key). Shipped empty: no day code
-- opens them until a site sets its key; a master card still does. A text, so
-- no range; never uploaded, never shown.
INSERT INTO setting (item, value, update_time, jname, min, max) VALUES
('', '',                                                 0, 'バックアップ暗証キー',       NULL, NULL);

-- ---------------------------------------------------------------------------
-- Key types of the settings screens: one row per setting they edit, named
-- like the setting (a band or an address by its stem). `report` says what
-- the setting does, `method` how it is entered.
-- ---------------------------------------------------------------------------
CREATE TEMP TABLE entry_method (keytype TEXT PRIMARY KEY, method TEXT);
INSERT INTO entry_method VALUES
('するしない',           '「する」「しない」を選んでEnterを押します。'),
('使用するしない',       '「使用する」「使用しない」を選んでEnterを押します。'),
('有効無効',             '「有効」「無効」を選んでEnterを押します。'),
('自動手動',             '「自動」「手動」を選んでEnterを押します。'),
('1224',                 '12H表示か24H表示を選んでEnterを押します。'),
('標準簡易',             '「標準」「簡易」を選んでEnterを押します。'),
('音量',                 '「なし」「小」「中」「大」から選んでEnterを押します。'),
('スピーカー',           '出力先を選んでEnterを押します。'),
('音源',                 '音源を選んで登録を押します。もう一度押すと選択を解除します。'),
('出勤退勤',             'モードを選んでEnterを押します。'),
('食券フォーマット',     '「設定1」から「設定3」を選んでEnterを押します。'),
('時計画面',             '画面の番号を入力してEnterを押します。'),
('秒',                   '秒数を数字で入力してEnterを押します。'),
('秒三桁',               '秒数を3桁までの数字で入力してEnterを押します。'),
('分',                   '分数を数字で入力してEnterを押します。'),
('時',                   '時を数字で入力してEnterを押します。'),
('日',                   '日数を数字で入力してEnterを押します。'),
('日前まで',             '日数を数字で入力してEnterを押します。'),
('時刻',                 '時刻を4桁(時・分)で入力してEnterを押します。'),
-- A time that may stay unset (the chime schedule's entries).
('時刻NULL',             '時刻を4桁(時・分)で入力してEnterを押します。'),
('時刻帯',               '開始と終了の時刻を8桁で入力してEnterを押します。Cで未設定にできます。'),
('勤務時刻',             '時間を4桁(時・分)で入力してEnterを押します。'),
('年月日設定',           '年月日を8桁で入力してEnterを押します。'),
('時刻設定',             '時刻を4桁(時・分)で入力してEnterを押します。'),
('アドレス',             '4つの数字を3桁ずつ入力してEnterを押します。Deleteで未設定にします。'),
('アドレス2',            '4つの数字を3桁ずつ入力してEnterを押します。Deleteで未設定にします。'),
('ポート番号',           'ポート番号を数字で入力してEnterを押します。'),
('パスワード',           '6桁の数字を入力してEnterを押します。'),
('ID',                   '社員番号を数字で入力してEnterを押します。'),
('カード登録',           'カードをタッチして登録します。'),
('WiFiFW戻る',           'スタートを押すと更新を始めます。');

CREATE TEMP TABLE entry (name TEXT, keytype TEXT, report TEXT);
INSERT INTO entry VALUES
-- System settings 1.
('出勤日替時刻',           '時刻',     '出勤の打刻を前日扱いにする境目の時刻です。'),
('退勤日替時刻',           '時刻',     '退勤の打刻を前日扱いにする境目の時刻です。'),
('外出再入日替時刻',       '時刻',     '外出・再入の打刻を前日扱いにする境目の時刻です。'),
('事由日替時刻',           '時刻',     '事由の打刻を前日扱いにする境目の時刻です。'),
('出勤モード',             '時刻帯',   'この時間帯は出勤が選ばれた状態になります。'),
('退勤モード',             '時刻帯',   'この時間帯は退勤が選ばれた状態になります。'),
('出勤無効時間帯',         '時刻帯',   'この時間帯は出勤の打刻を受け付けません。'),
('時計画面',               '時計画面', '時計画面のデザインです。'),
('時計表示',               '1224',     '時計の表示形式です。'),
('タッチ選択優先',         'するしない', '選んだ区分をそのまま保ちます。'),
('タッチ選択優先秒数',     '秒',       '選んだ区分を保つ秒数です。'),
('時計画面に戻る時間',     '分',       '操作がないとき時計画面に戻るまでの時間です。'),
('第1画面に戻る秒数',      '秒',       '打刻画面の1ページ目に戻るまでの秒数です。'),
('出退勤打刻エラー処理',   'するしない', '出勤・退勤の打ち忘れをお知らせします。'),
-- System settings 2.
('タッチ音量',             '音量',     '画面に触れたときの音の大きさです。'),
('ブザー音量',             '音量',     'ブザーの音の大きさです。'),
('内部スピーカー音量',     '音量',     '内部スピーカーの音の大きさです。'),
('カード読取OK音',         '音源',     'カードを読み取れたときの音です。'),
('カード読取NG音',         '音源',     'カードを読み取れなかったときの音です。'),
('出勤音',                 '音源',     '出勤の打刻のときの音です。'),
('退勤音',                 '音源',     '退勤の打刻のときの音です。'),
('バックライト点灯時間',   '分',       '操作がないとき画面を消すまでの時間です。0で消しません。'),
('二重打刻有効秒数',       '秒三桁',   'この秒数内の打刻は最後のものだけを残します。'),
('二重事由有効秒数',       '秒三桁',   'この秒数内の事由は最後のものだけを残します。'),
('複数区分選択',           '有効無効', '区分を複数選べるようにします。'),
('複数区分選択有効秒数',   '秒',       '区分を複数選べる秒数です。'),
('作業別時間集計',         '有効無効', '作業別に時間を集計します。有効な間は時刻を修正できません。'),
('視覚障がい者対応',       '有効無効', '打刻を音声でお知らせします。'),
-- System settings 3.
('インターバル通知機能',   '有効無効', '勤務間隔が足りないときお知らせします。'),
('インターバル時間',       '勤務時刻', '退勤から次の出勤までに空ける時間です。'),
('打刻表示',               '標準簡易', '打刻結果の表示方法です。標準はポップアップで表示します。'),
('リブート機能',           '有効無効', '毎日決まった時刻に再起動します。'),
('リブート時間帯',         '時',       '再起動する時です。'),
-- Lunch-box settings.
('弁当受付時間帯1',        '時刻帯',   '弁当の注文を受け付ける時間帯1です。'),
('弁当受付時間帯2',        '時刻帯',   '弁当の注文を受け付ける時間帯2です。'),
('弁当受付時間帯3',        '時刻帯',   '弁当の注文を受け付ける時間帯3です。'),
('弁当受付時間帯4',        '時刻帯',   '弁当の注文を受け付ける時間帯4です。'),
('弁当受付日数',           '日',       '何日先まで注文を受け付けるかです。'),
('弁当締切前データ送信',   'するしない', '締切前に注文を打刻として送ります。'),
('食券の印刷',             'するしない', '注文のとき食券を印刷します。'),
('食券2枚印刷',            'するしない', '食券を控えと2枚印刷します。'),
('食券用紙切れ時の処理',   'するしない', '用紙切れでも注文を受け付けます。'),
('食券のフォーマット',     '食券フォーマット', '食券の印刷形式です。'),
-- Inquiry and print settings.
('シフト確認',             'するしない', 'シフトを確認できるようにします。'),
('個人別届出',             'するしない', '照会画面で区分を修正できるようにします。'),
('個人別勤務照会',         'するしない', '個人別勤務照会を使えるようにします。'),
('個人別実績照会',         'するしない', '個人別実績照会を使えるようにします。'),
('日別勤務照会',           'するしない', '日別勤務照会を使えるようにします。'),
('日別勤務エラー照会',     'するしない', '日別勤務エラー照会を使えるようにします。'),
('アラート照会',           'するしない', 'アラート照会を使えるようにします。'),
('データ照会日数',         '日',       '何日前まで照会できるかです。'),
('修正データの入力範囲',   '日前まで', '何日前まで修正できるかです。'),
('個人別勤務照会印刷',     'するしない', '個人別勤務照会を印刷できるようにします。'),
('個人別実績照会印刷',     'するしない', '個人別実績照会を印刷できるようにします。'),
('日別勤務照会印刷',       'するしない', '日別勤務照会を印刷できるようにします。'),
('日別勤務エラー照会印刷', 'するしない', '日別勤務エラー照会を印刷できるようにします。'),
('アラート照会印刷',       'するしない', 'アラート照会を印刷できるようにします。'),
('個人別打刻照会',         'するしない', '個人別打刻照会を使えるようにします。'),
('日別打刻照会',           'するしない', '日別打刻照会を使えるようにします。'),
('個人別打刻照会印刷',     'するしない', '個人別打刻照会を印刷できるようにします。'),
('日別打刻照会印刷',       'するしない', '日別打刻照会を印刷できるようにします。'),
-- Administrator settings.
('マスターカードの登録',   'カード登録', '管理者メニューを開けるカードです。'),
('データ入力カードの登録', 'カード登録', 'データ入力ができるカードです。'),
('非接触カードの登録',     '有効無効', 'メニューからカードを登録できるようにします。'),
('管理者パスワード',       'パスワード', '管理者メニューのパスワードです。'),
('照会画面で時刻修正許可', 'するしない', '照会画面で時刻を修正できるようにします。'),
('時刻修正の操作制限',     '有効無効', '時刻の修正にマスターカードを必要とします。'),
('出勤退勤日替時刻差範囲', '時刻',     '出勤と退勤の日替時刻の差の上限です。'),
('出勤退勤モード',         '出勤退勤', '出勤・退勤の選び方です。'),
('ポート番号',             'ポート番号', '端末のWebサービスのポート番号です。'),
-- Chime and clock.
-- The schedule editor's keypad: four digits, or nothing for an unset entry.
('チャイムの時刻',         '時刻NULL', 'チャイムを鳴らす時刻と音源です。'),
('チャイム出力',           'スピーカー', 'チャイムを鳴らす出力先です。'),
('接点出力秒数',           '秒',       '接点を閉じておく秒数です。'),
('年月日設定',             '年月日設定', '端末の日付を合わせます。'),
('時刻設定',               '時刻設定', '端末の時刻を合わせます。'),
('NTPサーバーを使用',      '使用するしない', 'NTPサーバーで毎日時刻を合わせます。'),
('NTPサーバー',            'アドレス', 'NTPサーバーのアドレスです。'),
('NTPサーバーの同期時刻',  '時刻',     'NTPサーバーで時刻を合わせる時刻です。'),
-- Communication.
('IPアドレス',             'アドレス', '有線LANのIPアドレスです。'),
('サブネットマスク',       'アドレス', '有線LANのサブネットマスクです。'),
('ゲートウェイ',           'アドレス', '有線LANのゲートウェイです。'),
('DHCP',                   '自動手動', '有線LANのアドレスをDHCPで決めます。'),
('DNS(共通)',              'アドレス', 'DNSサーバーのアドレスです。'),
('DNSの設定',              '自動手動', 'DNSサーバーをDHCPで決めます。'),
('IPアドレス(無線)',       'アドレス', '無線LANのIPアドレスです。'),
('サブネットマスク(無線)', 'アドレス', '無線LANのサブネットマスクです。'),
('ゲートウェイ(無線)',     'アドレス', '無線LANのゲートウェイです。'),
('DHCP(無線)',             '自動手動', '無線LANのアドレスをDHCPで決めます。'),
('無線LAN',                '使用するしない', '無線LANで通信します。'),
('無線LAN設定',            '有効無効', '無線LANの接続先です。'),
('回線切替機能',           '有効無効', '電話回線を時間帯で切り替えます。'),
('回線切替時間帯',         '時刻帯',   '電話回線をモデムにつなぐ時間帯です。'),
('着信切替',               'するしない', '着信後に電話回線を戻します。'),
('プロキシ設定',           '有効無効', 'プロキシサーバーを使います。'),
('プロキシアドレス',       'アドレス2', 'プロキシサーバーのアドレスです。'),
('プロキシポート番号',     'ポート番号', 'プロキシサーバーのポート番号です。'),
-- Demo and maintenance.
('デモモード',             '有効無効', 'デモ用の動作にします。'),
('不法侵入アラートデモ',   '有効無効', '不法侵入アラートのデモを使えるようにします。'),
('ストレスアラートID',     'ID',       'デモのアラートを出す社員番号です。'),
('スクリーンショット',     '有効無効', '画面を保存できるようにします。'),
('無線LAN FW更新',         'WiFiFW戻る', '無線LANモジュールのファームウェアを更新します。');

INSERT INTO manual (name, jname, keytype, report, method)
SELECT entry.name, entry.name, entry.keytype, entry.report, entry_method.method
FROM entry LEFT JOIN entry_method ON entry_method.keytype = entry.keytype
ORDER BY entry.rowid;

DROP TABLE entry;
DROP TABLE entry_method;

-- The maintenance pages that run a test or a program rather than edit a
-- value: the key type places their keypad's Start key, or no key at all so
-- that the page's own buttons stand in its place. The address keypad of the
-- network test starts from the terminal's own address.
INSERT INTO manual (name, jname, keytype, report, method) VALUES
('ディスプレイ',     'ディスプレイ',     'メンテナンススタート戻る', '画面の色を順に表示します。',
 'スタートを押すと検査を始めます。'),
('サウンド',         'サウンド',         'メンテナンス戻る', 'スピーカーとブザーを鳴らします。', ''),
('認証デバイス',     '認証デバイス',     'メンテナンス戻る', 'カードリーダーと指静脈ユニットを確かめます。', ''),
('ネットワーク',     'ネットワーク',     'アドレス', '指定したアドレスにPingを送ります。',
 '4つの数字を3桁ずつ入力してPingを押します。'),
('プリンタ',         'プリンタ',         'メンテナンス戻る', 'テスト印刷をします。', ''),
('入出力端子',       '入出力端子',       'メンテナンス戻る', '外部出力を切り替え、外部入力を表示します。', ''),
('電話ジャック',     '電話ジャック',     'メンテナンス戻る', '電話回線をFAXとモデムに切り替えます。', ''),
('その他',           'その他',           'メンテナンス戻る', '起動時に見つかった装置を表示します。', ''),
('タッチパネル調整', 'タッチパネル調整', 'メンテナンススタート戻る', 'タッチパネルの位置を合わせます。',
 'スタートを押すと調整を始めます。'),
('製造出荷時設定',   '製造出荷時設定',   'メンテナンススタート戻る', '設定を工場出荷時の状態に戻します。',
 'スタートを押すと初期化を始めます。');

-- ---------------------------------------------------------------------------
-- Sounds 00 to 19: display name and file path; `init` is what 初期化 restores.
-- Shipped: our own set of generated sounds.
-- ---------------------------------------------------------------------------
CREATE TEMP TABLE sound_set (n INTEGER, name TEXT);
INSERT INTO sound_set VALUES
(0, 'ピンポン'), (1, 'チャイム1'), (2, 'チャイム2'), (3, 'チャイム3'),
(4, 'ベル'), (5, '電子音1'), (6, '電子音2'), (7, '電子音3'),
(8, 'お知らせ'), (9, '始業'), (10, '終業'), (11, '休憩'),
(12, '昼休み'), (13, 'メロディ1'), (14, 'メロディ2'), (15, 'メロディ3'),
(16, 'ユーザー音源1'), (17, 'ユーザー音源2'), (18, 'ユーザー音源3'), (19, 'ユーザー音源4');
INSERT INTO sound (jname, value, init)
SELECT '音源名' || printf('%02d', n), name, name FROM sound_set ORDER BY n;
INSERT INTO sound (jname, value, init)
SELECT '音源パス' || printf('%02d', n), '/HVX/app/Sound/' || n || '.wav',
       '/HVX/app/Sound/' || n || '.wav'
FROM sound_set ORDER BY n;
DROP TABLE sound_set;

-- ---------------------------------------------------------------------------
-- Last applied download of each data kind. Cloud kinds 0 to 10; Velto kinds
-- 33 employees, 36 groups, 37 panel, 39 bulletin, 40 operation settings,
-- 41 chimes, 44 alerts, 47 communication cycle. Nothing applied yet.
-- ---------------------------------------------------------------------------
INSERT INTO data_update (kind_num, count, update_time) VALUES
(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0), (5, 0, 0),
(6, 0, 0), (7, 0, 0), (8, 0, 0), (9, 0, 0), (10, 0, 0),
(33, 0, 0), (36, 0, 0), (37, 0, 0), (39, 0, 0), (40, 0, 0), (41, 0, 0),
(44, 0, 0), (47, 0, 0);

-- ---------------------------------------------------------------------------
-- Last success of each communication, USB and maintenance operation, by the
-- title its menu shows. Never run yet.
-- ---------------------------------------------------------------------------
INSERT INTO tsushin (jname, updated_time) VALUES
('USBメモリへ書込み', 0), ('USBメモリの読込み', 0), ('USBへログの書込み', 0),
('全打刻データの書込み', 0), ('バックアップ', 0), ('リストア', 0),
('時刻同期', 0), ('モデム着信', 0),
('センター接続確認', 0), ('未送信打刻送信', 0), ('全打刻送信', 0),
('ヴェルト接続確認', 0), ('更新データ受信', 0), ('指定期間打刻送信', 0),
('USBへ打刻の書込み', 0), ('USBへバックアップ', 0), ('USBからリストア', 0);

-- One row; nothing on the terminal fills it.
INSERT INTO info (unique_key, serv_url) VALUES ('', '');

-- The one Wi-Fi profile and the one proxy credential row, empty until set on
-- the terminal. Shipped security type: WPA2.
INSERT INTO wifi (jname, ssid, password, security) VALUES ('無線LAN設定', '', '', 'WPA2');
INSERT INTO proxy (jname, id, password) VALUES ('プロキシ認証', '', '');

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
