/*
 * Holds the shipped contents of setting.db to the rules that the settings screens, the upload and
 * the name-based lookups depend on. Each test opens a fresh root and reads the rows either through
 * DBSetting or by plain SQL, then compares them with the name lists and case tables given here.
 * The setting table holds values and ranges, and the manual table says by key type how a setting
 * is edited, so several tests check one against the other. Later tests cover the chime, sound,
 * counter and credential tables. Adding or renaming a setting usually means updating these lists
 * too.
 */
#include "DBSetting.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// Invariants of the installed settings catalogue of setting.db.
namespace
{

const QString File = QStringLiteral("../DB/setting.db");

// Single-row settings that the terminal reads or writes by name.
const char* const ReadByName[] = {"出勤日替時刻", "退勤日替時刻", "外出再入日替時刻",
    "事由日替時刻", "時計画面", "時計表示", "タッチ選択優先", "タッチ選択優先秒数",
    "時計画面に戻る時間", "第1画面に戻る秒数", "出退勤打刻エラー処理", "タッチ音量", "ブザー音量",
    "内部スピーカー音量", "カード読取OK音", "カード読取NG音", "出勤音", "退勤音",
    "バックライト点灯時間", "二重打刻有効秒数", "二重事由有効秒数", "複数区分選択",
    "複数区分選択有効秒数", "作業別時間集計", "視覚障がい者対応", "インターバル通知機能",
    "インターバル時間", "打刻表示", "リブート機能", "リブート時間帯", "弁当受付日数",
    "弁当締切前データ送信", "食券の印刷", "食券2枚印刷", "食券用紙切れ時の処理",
    "食券のフォーマット", "シフト確認", "個人別届出", "個人別勤務照会", "個人別実績照会",
    "日別勤務照会", "日別勤務エラー照会", "アラート照会", "データ照会日数", "修正データの入力範囲",
    "個人別勤務照会印刷", "個人別実績照会印刷", "日別勤務照会印刷", "日別勤務エラー照会印刷",
    "アラート照会印刷", "個人別打刻照会", "日別打刻照会", "個人別打刻照会印刷", "日別打刻照会印刷",
    "非接触カードの登録", "管理者パスワード", "照会画面で時刻修正許可", "時刻修正の操作制限",
    "出勤退勤日替時刻差範囲", "出勤退勤モード", "ポート番号", "チャイム出力", "接点出力秒数",
    "通信開始秒", "通信周期", "NTPサーバーを使用", "NTPサーバーの同期時刻", "回線切替機能",
    "着信切替", "無線LAN", "DHCP", "DHCP(無線)", "DNSの設定", "プロキシ設定", "プロキシ認証",
    "プロキシポート番号", "時刻設定", "デモモード", "不法侵入アラートデモ", "ストレスアラートID",
    "スクリーンショット", "マスターモード暗証番号", "メンテナンスモード暗証番号", "USB転送暗証番号",
    "磁気マスターカード番号", "磁気データ入力カード番号"};

// Bands: the stem of two rows "(開始)" and "(終了)".
const char* const Bands[] = {"出勤モード", "退勤モード", "出勤無効時間帯", "弁当受付時間帯1",
    "弁当受付時間帯2", "弁当受付時間帯3", "弁当受付時間帯4", "回線切替時間帯", "ID番号読取位置0",
    "ID番号読取位置1", "ID番号読取位置2"};

// Addresses: the stem of four rows 0 to 3.
const char* const Addresses[]
    = {"IPアドレス", "サブネットマスク", "ゲートウェイ", "DNS(共通)", "IPアドレス(無線)",
        "サブネットマスク(無線)", "ゲートウェイ(無線)", "NTPサーバー", "プロキシアドレス"};

// Key types the keypad and the settings bases know.
const QSet<QString> KnownKeyTypes = {"するしない", "使用するしない", "有効無効", "専用共用",
    "自動手動", "1224", "標準簡易", "音量", "スピーカー", "音源", "出勤退勤", "食券フォーマット",
    "照会印刷1", "照会印刷2", "勤務区分", "事由区分", "メンテナンススタート戻る", "WiFiFW戻る",
    "メンテナンス戻る", "秒", "分", "時", "日", "日前まで", "秒三桁", "カード登録", "時計画面",
    "ポート番号", "ID", "パスワード", "パスワード****", "パスワード******", "パスワード********",
    "時刻", "時刻設定", "時刻NULL", "勤務時刻", "勤務時刻2", "時刻帯", "年月日設定", "年月日期間",
    "アドレス", "アドレス2", "磁気カード1", "磁気カード2", "磁気カード3"};

// True when getSetting finds a row of this name; the value itself is dropped. Tests also use it
// the other way round, to show that a numbered series ends where it should.
bool exists(const QString& jname)
{
    int v = 0;
    return DBSetting::getSetting(jname, &v);
}

TEST(SettingCatalogue, EveryValueIsUnsetOrWithinItsRange)
{
    TestRoot root;
    // The LEFT JOIN keeps settings that have no manual row, and ifnull gives those an empty key
    // type. Rows with a text value are left to the next test.
    const auto rows = rowsOf(File,
        "SELECT setting.jname, setting.value, setting.min, setting.max, "
        "ifnull(manual.keytype, '') FROM setting "
        "LEFT JOIN manual ON manual.name = setting.jname "
        "WHERE typeof(setting.value) = 'integer'");
    // Without this check an empty result would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_FALSE(rows.isEmpty());
    for (const QStringList& r : rows) {
        SCOPED_TRACE(r.join(' ').toStdString());
        const int value = r[1].toInt();
        // A NULL bound would arrive as an empty text, which toInt turns into 0, so missing bounds
        // have to be caught before the conversion.
        ASSERT_FALSE(r[2].isEmpty());
        ASSERT_FALSE(r[3].isEmpty());
        const int min = r[2].toInt(), max = r[3].toInt();
        EXPECT_LE(min, max);
        // -1 means unset and is exempt from the range: 年月日設定1 ships as -1 although its bounds are
        // 2015 and 2050.
        if (value == -1)
            continue;
        // An hour setting keeps minutes but its editor checks the hour.
        const int checked = r[4] == "時" ? value / 60 : value;
        // For an hour setting a stored 1439 is compared as 1439 / 60 = 23. Other key types are
        // compared as stored.
        EXPECT_GE(checked, min);
        EXPECT_LE(checked, max);
    }
}

TEST(SettingCatalogue, TextValuedRowsAreOnlyTheBuiltInTexts)
{
    TestRoot root;
    // The value column is declared INTEGER, so SQLite stores a text made only of digits as an
    // integer. Such a text would drop out of this query and be missing from the names below.
    const auto rows = rowsOf(File,
        "SELECT jname, item, ifnull(min, 'null'), ifnull(max, 'null') "
        "FROM setting WHERE typeof(value) <> 'integer' ORDER BY jname");
    const QStringList expected
        = {"ヴェルトキー接頭辞", "ヴェルトテストキー", "ヴェルト既定URL", "クラウドキー接頭辞",
            "クラウドテストキー", "クラウドトークンパラメータ", "クラウド既定URL",
            // The host of the settings screens' name-server check.
            "名前解決確認ホスト",
            // The key of the backup and restore day code.
            "バックアップ暗証キー"};
    QStringList names;
    for (const QStringList& r : rows) {
        names << r[0];
        EXPECT_TRUE(r[1].isEmpty()) << r[0].toStdString(); // never uploaded or downloaded
        EXPECT_EQ(r[2], "null");
        EXPECT_EQ(r[3], "null");
    }
    // Both lists are sorted the same way, so the order in which the expected names are written is
    // free. An extra, missing or duplicate row still makes them differ.
    names.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(names, sortedExpected);
}

TEST(SettingCatalogue, CloudBuiltInTextsHaveTheirShapes)
{
    TestRoot root;
    struct Case {
        const char* name;
        // Patterns fix the shape and not the text: the host part of a URL may be anything without
        // a slash, while its scheme and path are set.
        const char* pattern;
    } cases[] = {
        {"クラウド既定URL", "^https://[^/]+/hvcloud/WebService$"},
        {"ヴェルト既定URL", "^https://[^/]+/api/communication/$"},
        {"クラウドテストキー", "^[A-Z0-9]{9}$"},
        {"ヴェルトテストキー", "^[A-Z0-9]{10}$"},
        {"クラウドキー接頭辞", "^.{5}$"},
        {"ヴェルトキー接頭辞", "^.{5}$"},
        {"クラウドトークンパラメータ", "^[A-Za-z0-9]{15}$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        ASSERT_TRUE(DBSetting::getSettingText(c.name, &text));
        EXPECT_TRUE(QRegularExpression(c.pattern).match(text).hasMatch()) << text.toStdString();
    }
}

TEST(SettingCatalogue, EverySettingReadByNameIsInstalled)
{
    TestRoot root;
    for (const char* name : ReadByName) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(name));
    }
}

TEST(SettingCatalogue, EveryBandHasBothRows)
{
    TestRoot root;
    // Listed stems are looked up by name, which catches a band whose two rows are both gone. The
    // search further down starts from the rows and catches a band with only one of them, listed or
    // not.
    for (const char* stem : Bands) {
        SCOPED_TRACE(stem);
        EXPECT_TRUE(exists(QString(stem) + "(開始)"));
        EXPECT_TRUE(exists(QString(stem) + "(終了)"));
    }
    // And no half band anywhere in the table.
    for (const QStringList& r : rowsOf(File,
             "SELECT jname FROM setting "
             "WHERE jname LIKE '%(開始)' OR jname LIKE '%(終了)'")) {
        // Works out the partner's name by swapping the suffix: 出勤モード(開始) must have 出勤モード(終了), and
        // the reverse.
        QString other = r.first();
        other = other.endsWith("(開始)") ? other.replace("(開始)", "(終了)")
                                         : other.replace("(終了)", "(開始)");
        EXPECT_TRUE(exists(other)) << r.first().toStdString();
    }
}

// The maintenance pages that run a test or a program store nothing: the
// network test's address is typed for one ping only.
bool isMaintenanceTest(const QString& name)
{
    // The prefix test takes in both メンテナンス戻る and メンテナンススタート戻る, but not WiFiFW戻る. A name without a
    // manual row gives an empty list, which is checked before first() is called.
    const auto rows = rowsOf(File, "SELECT keytype FROM manual WHERE name = ?", {name});
    return name == "ネットワーク"
        || (!rows.isEmpty() && rows.first().first().startsWith("メンテナンス"));
}

TEST(SettingCatalogue, EveryAddressHasRowsZeroToThree)
{
    TestRoot root;
    // The stems are the fixed list plus whatever the manual table edits as an address, without
    // repeats. A new address setting is thus checked even if nobody adds it to Addresses.
    QStringList stems;
    for (const char* stem : Addresses)
        stems << stem;
    // Whatever the settings screens edit as an address is one too.
    for (const QStringList& r :
        rowsOf(File, "SELECT name FROM manual WHERE keytype IN ('アドレス', 'アドレス2')"))
        if (!stems.contains(r.first()) && !isMaintenanceTest(r.first()))
            stems << r.first();
    for (const QString& stem : stems) {
        SCOPED_TRACE(stem.toStdString());
        for (int i = 0; i < 4; ++i) {
            // -99 is neither of the expected bounds, so an output that getSetting leaves alone is
            // noticed.
            int v = -99, mn = -99, mx = -99;
            ASSERT_TRUE(DBSetting::getSetting(stem + QString::number(i), &v, &mn, &mx));
            EXPECT_EQ(mn, 0);
            EXPECT_EQ(mx, 255);
        }
        // An address has exactly four parts, so a row with the suffix 4 must not exist.
        EXPECT_FALSE(exists(stem + "4"));
    }
}

TEST(SettingCatalogue, ItemKeysAreUniqueAndCoverTheServicesKeys)
{
    TestRoot root;
    // The empty key is left out because settings that stay on the terminal share it. Every other
    // key must lead to a single row.
    const auto dup = rowsOf(File,
        "SELECT item FROM setting WHERE item <> '' "
        "GROUP BY item HAVING count(*) > 1");
    // value(0) gives an empty default when the list is empty, so building this message is harmless
    // when there are no duplicates.
    EXPECT_TRUE(dup.isEmpty()) << dup.value(0).value(0).toStdString();

    QSet<QString> keys;
    for (const QStringList& r : rowsOf(File, "SELECT item FROM setting WHERE item <> ''"))
        keys << r.first();
    // The lists that DBSetting itself keeps are joined with further keys written out here, and
    // each of them needs a row in the setting table.
    QStringList wanted = DBSetting::localItems() + DBSetting::veltoLocalItems();
    wanted << "start_sec"
           << "cycle_sec"
           << "unserviced_start"
           << "unserviced_end"
           << "multi_select_enable"
           << "multi_select_seconds"
           << "chime_output"
           << "chime_output_seconds";
    for (const QString& k : wanted)
        EXPECT_TRUE(keys.contains(k)) << k.toStdString();
}

TEST(SettingCatalogue, KeysPairWithTheirJapaneseNames)
{
    TestRoot root;
    // The numbering differs between the pairs: the lunch band keys count from 0 and their names
    // from 1, so jikantai0 belongs to 弁当受付時間帯1, while ntp_server0 and NTPサーバー0 both count from 0.
    struct Case {
        const char* item;
        const char* jname;
    } cases[] = {
        {"start_sec", "通信開始秒"},
        {"cycle_sec", "通信周期"},
        {"shukkin_higawari", "出勤日替時刻"},
        {"taikin_higawari", "退勤日替時刻"},
        {"bento_uketsuke_jikantai0_start", "弁当受付時間帯1(開始)"},
        {"bento_uketsuke_jikantai3_end", "弁当受付時間帯4(終了)"},
        {"ntp_server0", "NTPサーバー0"},
        {"ntp_time", "NTPサーバーの同期時刻"},
        {"port_number", "ポート番号"},
        {"modem_time_start", "回線切替時間帯(開始)"},
        {"multi_select_enable", "複数区分選択"},
        {"multi_select_seconds", "複数区分選択有効秒数"},
        {"chime_output", "チャイム出力"},
        {"chime_output_seconds", "接点出力秒数"},
        {"kousuu_kanri", "作業別時間集計"},
        {"shuttaikin_hanni", "出勤退勤日替時刻差範囲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto rows = rowsOf(File, "SELECT jname FROM setting WHERE item = ?", {c.item});
        // One row is required, as a missing key would leave nothing for first() and a double one
        // would make the pairing ambiguous.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().first(), QString(c.jname));
    }
}

TEST(SettingCatalogue, CodesAndSecretsStayOnTheTerminal)
{
    TestRoot root;
    // An empty item key is what keeps a setting out of the exchange with a service, so giving one
    // of these rows a key would break the rule this test guards.
    for (const char* name :
        {"管理者パスワード", "マスターモード暗証番号", "メンテナンスモード暗証番号",
            "USB転送暗証番号", "磁気マスターカード番号", "磁気データ入力カード番号",
            "クラウドトークンパラメータ", "クラウドテストキー", "ヴェルトテストキー",
            "バックアップ暗証キー"}) {
        SCOPED_TRACE(name);
        const auto rows = rowsOf(File, "SELECT item FROM setting WHERE jname = ?", {name});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows.first().first().isEmpty());
    }
}

// A terminal leaves the factory without a day code key: no typed code opens
// the backup and restore until a site sets one (a master card still does).
TEST(SettingCatalogue, TheBackupKeyShipsEmpty)
{
    TestRoot root;
    const auto rows = rowsOf(File, "SELECT value FROM setting WHERE jname = ?", {"バックアップ暗証キー"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().first().isEmpty());
}

TEST(SettingCatalogue, EveryManualKeyTypeIsOneTheKeypadKnows)
{
    TestRoot root;
    // The column order of this query sets the indexes below: r[0] is the name, r[1] the key type,
    // r[2] the jname, r[3] the report and r[4] the method.
    const auto rows = rowsOf(File, "SELECT name, keytype, jname, report, method FROM manual");
    ASSERT_FALSE(rows.isEmpty());
    for (const QStringList& r : rows) {
        SCOPED_TRACE(r[0].toStdString());
        EXPECT_TRUE(KnownKeyTypes.contains(r[1])) << r[1].toStdString();
        EXPECT_EQ(r[2], r[0]);
        EXPECT_FALSE(r[3].isEmpty());
        // A maintenance test page without a keypad has no method line.
        if (r[1] != "メンテナンス戻る")
            EXPECT_FALSE(r[4].isEmpty());
    }
}

// The key type decides which setting rows an editor needs. 出勤モード is a 時刻帯 and needs its (開始) and
// (終了) rows, an address needs the suffixes 0 to 3, the date needs 1 to 3, and the remaining types
// need a row of the plain name, apart from the exceptions named in the last branch.
TEST(SettingCatalogue, EveryManualRowHasTheRowsItsKeyTypeEdits)
{
    TestRoot root;
    for (const QStringList& r : rowsOf(File, "SELECT name, keytype FROM manual")) {
        const QString name = r[0], type = r[1];
        SCOPED_TRACE((name + " " + type).toStdString());
        QStringList needed;
        // This comes before the key types are looked at, because a maintenance page may have an
        // address key type without any rows to store the address in.
        if (isMaintenanceTest(name))
            continue;
        if (type == "時刻帯")
            needed << name + "(開始)" << name + "(終了)";
        else if (type == "アドレス" || type == "アドレス2")
            needed << name + "0" << name + "1" << name + "2" << name + "3";
        else if (type == "年月日設定")
            needed << name + "1" << name + "2" << name + "3";
        // The Wi-Fi profile and the chime schedule have tables of their own.
        else if (type != "WiFiFW戻る" && type != "カード登録" && name != "無線LAN設定"
            && name != "チャイムの時刻")
            needed << name;
        for (const QString& n : needed)
            EXPECT_TRUE(exists(n)) << n.toStdString();
    }
}

TEST(SettingCatalogue, ScreensFindTheKeyTypesTheyRelyOn)
{
    TestRoot root;
    struct Case {
        const char* name;
        const char* keytype;
    } cases[] = {
        {"タッチ音量", "音量"},
        {"ブザー音量", "音量"},
        {"内部スピーカー音量", "音量"},
        {"カード読取OK音", "音源"},
        {"カード読取NG音", "音源"},
        {"出勤音", "音源"},
        {"退勤音", "音源"},
        {"食券のフォーマット", "食券フォーマット"},
        {"出勤モード", "時刻帯"},
        {"退勤モード", "時刻帯"},
        {"出勤無効時間帯", "時刻帯"},
        {"弁当受付時間帯1", "時刻帯"},
        {"弁当受付時間帯4", "時刻帯"},
        {"回線切替時間帯", "時刻帯"},
        {"マスターカードの登録", "カード登録"},
        {"データ入力カードの登録", "カード登録"},
        {"年月日設定", "年月日設定"},
        {"時刻設定", "時刻設定"},
        {"チャイム出力", "スピーカー"},
        {"チャイムの時刻", "時刻NULL"},
        {"NTPサーバー", "アドレス"},
        {"IPアドレス", "アドレス"},
        {"リブート時間帯", "時"},
        {"無線LAN FW更新", "WiFiFW戻る"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString keytype;
        // The lookup must succeed before the comparison, so a name without a manual row is
        // reported as missing and not as a wrong type.
        ASSERT_TRUE(DBSetting::getKeyType(c.name, &keytype));
        EXPECT_EQ(keytype, QString(c.keytype));
    }
    // Single-value day-change times, as their editor's difference check needs.
    for (const char* name : {"出勤日替時刻", "退勤日替時刻"}) {
        QString keytype;
        ASSERT_TRUE(DBSetting::getKeyType(name, &keytype));
        EXPECT_NE(keytype, "時刻帯");
    }
}

TEST(SettingCatalogue, StatedDefaultsAndRangesAreInstalled)
{
    TestRoot root;
    struct Case {
        const char* name;
        int value;
        int min;
        int max;
    } cases[] = {
        // Built-in codes and cards, now settings with the same values.
        {"マスターモード暗証番号", 731468, 0, 999999},
        {"メンテナンスモード暗証番号", 592736, 0, 999999},
        {"USB転送暗証番号", 604917, 0, 999999},
        {"磁気マスターカード番号", 437261548, 0, 999999999},
        {"磁気データ入力カード番号", 537261548, 0, 999999999},
        // The services always send these two as 0 and 5.
        {"複数区分選択", 0, 0, 1},
        {"複数区分選択有効秒数", 5, 0, 99},
        // A missing cycle reads as an hour.
        {"通信周期", 3600, 60, 86400},
        // The date editor shows its bounds as 2015 and 2050.
        {"年月日設定1", -1, 2015, 2050},
        {"食券のフォーマット", 0, 0, 2},
        {"タッチ音量", 2, 0, 3},
        {"チャイム出力", 0, 0, 3},
        {"出勤退勤モード", 0, 0, 4},
        {"時計画面", 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start at -99, which no case expects, so a lookup that succeeds without
        // filling them cannot pass.
        int v = -99, mn = -99, mx = -99;
        ASSERT_TRUE(DBSetting::getSetting(c.name, &v, &mn, &mx));
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(mn, c.min);
        EXPECT_EQ(mx, c.max);
    }
}

TEST(SettingCatalogue, ClockMenuSlotsAreButtonIdsOrEmpty)
{
    TestRoot root;
    int menuButtons = 0;
    for (int slot = 0; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        // The bounds start at 0 because neither expected bound, -1 or 9, is 0. Whether the value
        // lies between them is checked by EveryValueIsUnsetOrWithinItsRange.
        int v = -99, mn = 0, mx = 0;
        ASSERT_TRUE(DBSetting::getSetting(QString("時計画面メニュー%1").arg(slot), &v, &mn, &mx));
        EXPECT_EQ(mn, -1);
        EXPECT_EQ(mx, 9);
        // The comparison adds 1 for a slot that holds button 1 and 0 otherwise, so the sum is the
        // number of slots showing the menu button.
        menuButtons += v == 1;
    }
    EXPECT_EQ(menuButtons, 1); // the menu button always has its slot
    EXPECT_FALSE(exists("時計画面メニュー7"));
}

TEST(SettingCatalogue, UploadOfTheInstalledFileFitsTheClientsRoom)
{
    TestRoot root;
    // The room is the number of slots the client offers in that mode, and chimes is how many chime
    // entries must be among the uploaded ones: none for Cloud, and all 320 rows for Velto, which
    // leaves 192 of its 512 slots for other settings.
    struct Case {
        XSystem::_xmode mode;
        int room;
        int chimes;
    } cases[] = {{XSystem::Cloud, 128, 0}, {XSystem::Velto, 512, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ModeGuard mode(c.mode);
        // One slot more than the client has: it must stay empty.
        QVector<QString> items(c.room + 1);
        QVector<int> values(c.room + 1);
        QVector<int> times(c.room + 1);
        ASSERT_EQ(
            DBSetting::getParamAllForVelto(items.data(), values.data(), times.data(), c.room + 1),
            0);
        // With a room of 128 the arrays have 129 slots, and the one at index 128 is still empty
        // only if the upload fits.
        EXPECT_TRUE(items[c.room].isEmpty());
        int chimes = 0;
        for (const QString& k : items) {
            EXPECT_FALSE(DBSetting::localItems().contains(k)) << k.toStdString();
            // The bracket belongs to the prefix: without it a name such as 時刻設定 would be counted
            // as a chime entry.
            chimes += k.startsWith("時刻(") || k.startsWith("音源(");
        }
        EXPECT_EQ(chimes, c.chimes);
    }
}

TEST(SettingCatalogue, ChimeRowsFollowTheRowNumbering)
{
    TestRoot root;
    const auto rows = rowsOf(File, "SELECT rowid, jname, value FROM chime ORDER BY rowid");
    // 8 day groups of 20 slots with a time and a sound each make 320 rows. The size must be right
    // before the rows are indexed below.
    ASSERT_EQ(rows.size(), 320);
    const QStringList days = {"毎日", "日", "月", "火", "水", "木", "金", "土"};
    for (int g = 0; g < 8; ++g)
        for (int s = 0; s < 20; ++s)
            for (int k = 1; k <= 2; ++k) {
                // Day group g, slot s and kind k (1 for the time, 2 for the sound) give the row
                // number. For 日, slot 3, sound: 2 + 2 * (3 + 20 * 1) = 48, which is 音源(日03) at
                // index 47. The last one is 2 + 2 * (19 + 20 * 7) = 320.
                const int rowid = k + 2 * (s + 20 * g);
                const QStringList& r = rows[rowid - 1];
                SCOPED_TRACE(rowid);
                // Reading by position works only if the row ids run from 1 without a gap, and this
                // confirms it for each row.
                EXPECT_EQ(r[0].toInt(), rowid);
                EXPECT_EQ(r[1],
                    QString("%1(%2%3)")
                        .arg(k == 1 ? "時刻" : "音源")
                        .arg(days[g])
                        .arg(s, 2, 10, QLatin1Char('0')));
                EXPECT_EQ(r[2], "-1");
            }
}

TEST(SettingCatalogue, TwentySoundsHaveNamePathAndDefault)
{
    TestRoot root;
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        // The number is padded to two digits, so 7 gives 音源名07 and 音源パス07.
        const QString two = QString("%1").arg(n, 2, 10, QLatin1Char('0'));
        for (const QString& row : {"音源名" + two, "音源パス" + two}) {
            const auto r = rowsOf(File, "SELECT value, init FROM sound WHERE jname = ?", {row});
            ASSERT_EQ(r.size(), 1) << row.toStdString();
            EXPECT_FALSE(r[0][0].isEmpty());
            // As installed, the value in use equals the default kept beside it in init.
            EXPECT_EQ(r[0][0], r[0][1]);
        }
    }
    EXPECT_TRUE(rowsOf(File, "SELECT jname FROM sound WHERE jname = '音源名20'").isEmpty());
}

TEST(SettingCatalogue, RecordsExistForEveryDataKindAndMenuTitle)
{
    TestRoot root;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 33, 36, 37, 39, 40, 41, 44, 47}) {
        SCOPED_TRACE(kind);
        // Starting at -1 separates a stored 0 from a query that found no row and left the output
        // alone. The time of each menu title below is read in the same way.
        int count = -1;
        EXPECT_TRUE(DB::getInstance()->execQuery(
            File, "SELECT count FROM data_update WHERE kind_num = ?", {kind}, &count));
        EXPECT_EQ(count, 0);
    }
    for (const char* title :
        {"USBメモリへ書込み", "USBメモリの読込み", "USBへログの書込み", "全打刻データの書込み",
            "バックアップ", "リストア", "時刻同期", "モデム着信", "センター接続確認",
            "未送信打刻送信", "全打刻送信", "ヴェルト接続確認", "更新データ受信",
            "指定期間打刻送信", "USBへ打刻の書込み", "USBへバックアップ", "USBからリストア"}) {
        SCOPED_TRACE(title);
        int t = -1;
        EXPECT_TRUE(DB::getInstance()->execQuery(
            File, "SELECT updated_time FROM tsushin WHERE jname = ?", {title}, &t));
        EXPECT_EQ(t, 0);
    }
}

TEST(SettingCatalogue, CredentialRowsAndInfoRowAreInstalled)
{
    TestRoot root;
    struct Case {
        const char* sql;
        const char* key;
    } cases[] = {
        {"SELECT ssid, password, security FROM wifi WHERE jname = ?", "無線LAN設定"},
        {"SELECT id, password FROM proxy WHERE jname = ?", "プロキシ認証"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // One row per key is needed because the credential setters change an existing row and do
        // not create one.
        EXPECT_EQ(rowsOf(File, c.sql, {c.key}).size(), 1);
    }
    const auto wifi = rowsOf(File, "SELECT security FROM wifi");
    ASSERT_EQ(wifi.size(), 1);
    // The setter stores whatever text it is given, so this holds only for the value as shipped.
    EXPECT_TRUE(QStringList({"OPEN", "WPA", "WPA2"}).contains(wifi[0][0]));
    EXPECT_EQ(rowsOf(File, "SELECT * FROM info").size(), 1);
}

} // namespace
