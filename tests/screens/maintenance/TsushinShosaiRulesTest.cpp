// The USB exchange screen's rules by title: operations, codes, programs,
// confirmations, the read result list and the day code.
#include "TsushinShosaiRules.h"

#include <gtest/gtest.h>

using R = TsushinShosaiRules;

// Pins down the lookups as one table: the title selects the operation, the code kind and the
// keypad type, while the program and its arguments follow from the operation alone.
TEST(TsushinShosaiRules, EachTitleRunsItsOperationBehindItsCode)
{
    struct Case {
        const char* title;
        R::Operation op;
        R::CodeKind code;
        const char* keyType;
        const char* program;
        QStringList args;
    };
    // Two titles can share an operation and still differ in code: both WriteUsbDakokuAll rows run
    // the same program, but one asks for the master code and the other for the USB transfer code.
    // The code therefore can't be derived from the operation.
    const Case cases[] = {
        {"USBメモリへ書込み", R::WriteUsb, R::UsbTransferCode, "パスワード******",
            "/HVX/bin/hvx_usb_writeUsb", {"8080"}},
        {"USBメモリの読込み", R::ReadUsb, R::UsbTransferCode, "パスワード******",
            "/HVX/bin/hvx_usb_readUsb", {"8080"}},
        {"USBへログの書込み", R::WriteUsbLog, R::UsbTransferCode, "パスワード******",
            "/HVX/bin/hvx_usb_writeUsbLog", {}},
        {"全打刻データの書込み", R::WriteUsbDakokuAll, R::MasterCode, "パスワード******",
            "/HVX/bin/hvx_usb_writeUsbDakokuAll", {"8080"}},
        {"USBへ打刻の書込み", R::WriteUsbDakokuAll, R::UsbTransferCode, "パスワード******",
            "/HVX/bin/hvx_usb_writeUsbDakokuAll", {"8080"}},
        {"バックアップ", R::Backup, R::DayCode, "パスワード********", "/HVX/bin/hvx_usb_backup",
            {}},
        {"USBへバックアップ", R::Backup, R::DayCode, "パスワード********",
            "/HVX/bin/hvx_usb_backup", {}},
        {"リストア", R::Restore, R::DayCode, "パスワード********", "/HVX/bin/hvx_usb_restore", {}},
        {"USBからリストア", R::Restore, R::DayCode, "パスワード********",
            "/HVX/bin/hvx_usb_restore", {}},
        {"時刻同期", R::TimeSync, R::NoCode, "パスワード******", "", {}},
        {"モデム着信", R::ModemDialIn, R::NoCode, "パスワード******", "", {}},
        {"通信履歴", R::NoOperation, R::NoCode, "パスワード******", "", {}},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(R::operationOf(title), c.op);
        EXPECT_EQ(R::codeOf(title), c.code);
        EXPECT_EQ(R::keyTypeOf(title), QString::fromUtf8(c.keyType));
        EXPECT_EQ(R::programOf(c.op), QString::fromLatin1(c.program));
        // The number is offered to every operation, but only those whose row lists "8080" pass it
        // on; the others must give an empty list.
        EXPECT_EQ(R::argumentsOf(c.op, 8080), c.args);
    }
    EXPECT_EQ(R::codeSetting(R::UsbTransferCode), QStringLiteral("USB転送暗証番号"));
    EXPECT_EQ(R::codeSetting(R::MasterCode), QStringLiteral("マスターモード暗証番号"));
    // The day code is computed from the date and a key, so no setting name belongs to it.
    EXPECT_TRUE(R::codeSetting(R::DayCode).isEmpty());
}

TEST(TsushinShosaiRules, WritesAskToOverwriteTheMemoryReadsTheTerminal)
{
    const QStringList write = {QStringLiteral("USBメモリ内に前回のデータがある場合は"),
        QStringLiteral("上書きします。"),
        QStringLiteral("よろしければ「はい」をタッチしてください。")};
    // Both lists hold three entries. The read text needs only two, so an empty string fills the
    // third, and leaving it out would break the comparison.
    const QStringList read = {QStringLiteral("端末内のデータに上書きします。"),
        QStringLiteral("よろしければ「はい」をタッチしてください。"), QString()};
    for (const char* t : {"USBメモリへ書込み", "USBへログの書込み", "全打刻データの書込み",
             "USBへ打刻の書込み", "バックアップ", "USBへバックアップ"})
        EXPECT_EQ(R::confirmLines(QString::fromUtf8(t)), write) << t;
    for (const char* t : {"USBメモリの読込み", "リストア", "USBからリストア"})
        EXPECT_EQ(R::confirmLines(QString::fromUtf8(t)), read) << t;
}

TEST(TsushinShosaiRules, TheReadProgramsOutputIsOneDecimalNumberOrNoMask)
{
    struct Case {
        const char* out;
        bool ok;
        // For rejected output this is the preset -7, which shows that a failed parse leaves the
        // caller's value alone.
        int mask;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"  4104\n", true, 4104},
        {"4096", true, 4096},
        {"", false, -7},
        {"\n", false, -7},
        {"abc", false, -7},
        {"12 34", false, -7},
        {"0x10", false, -7},
        {"12abc", false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        // Set again for each case, so that a value parsed earlier can't pass for an untouched one.
        int mask = -7;
        EXPECT_EQ(R::parseMask(QByteArray(c.out), &mask), c.ok);
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(TsushinShosaiRules, TheReadListReportsEachFileAbsentFailedOrCounted)
{
    const QList<int> counts = {12, 3, 5, 7, 2, 4, 6, 40, 9, 8};
    auto all = [](const QString&) { return true; };
    const QStringList done = R::readLines(0, all, counts);
    EXPECT_EQ(done,
        (QStringList{"USBメモリの読み込みが完了しました。", "　　　氏名マスタ：12件",
            "　グループマスタ：3件", "　　　　　パネル：5件", "　　　　個人照会：7件",
            "　　　　　シフト：2件", "　　　　アラート：4件", "メッセージボード：6件",
            "　　　　チャイム：40件", "　　指静脈データ：9件", "　　　　運用設定：成功",
            "　勤務区分マスタ：8件", "　　　　サウンド：成功"}));
    // Names are padded with full-width spaces to eight characters, which lines up the colons:
    // three spaces and the five of 氏名マスタ put the colon at index 8. The heading is skipped.
    for (const QString& line : done.mid(1))
        EXPECT_EQ(line.indexOf(QStringLiteral("：")), 8) << line.toStdString();

    // Every bit but 0x800 marks its file; a file that is not there is absent
    // whatever its bit says.
    auto someAbsent = [](const QString& f) {
        return f != QLatin1String("group.xml") && f != QLatin1String("sound_info.xml");
    };
    // 0x800 is set to show that it fails no line: 勤務区分マスタ below still gives its count.
    const QStringList mixed = R::readLines(0x1 | 0x4 | 0x20 | 0x800 | 0x1000, someAbsent, counts);
    // value() yields an empty string past the end, so a list that is too short fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(mixed.value(1), QStringLiteral("　　　氏名マスタ：失敗"));
    EXPECT_EQ(mixed.value(2), QStringLiteral("　グループマスタ：なし"));
    EXPECT_EQ(mixed.value(3), QStringLiteral("　　　　　パネル：5件"));
    EXPECT_EQ(mixed.value(6), QStringLiteral("　　　　アラート：失敗"));
    EXPECT_EQ(mixed.value(10), QStringLiteral("　　　　運用設定：失敗"));
    EXPECT_EQ(mixed.value(11), QStringLiteral("　勤務区分マスタ：8件"));
    EXPECT_EQ(mixed.value(12), QStringLiteral("　　　　サウンド：なし"));
}

// Checks fixed dates against known codes, then that another key changes the code and that a
// missing key or date yields none.
TEST(TsushinShosaiRules, TheDayCodeChangesEveryDayAndNeedsAKey)
{
    const QByteArray key("hx-backup-key");
    struct Case {
        QDate date;
        // Held as a number, so leading zeros are lost: 5555515 stands for the eight digits
        // 05555515, and whoever shows or types the code has to pad it.
        int code;
    };
    // Eight digits of HMAC-SHA256("yyyyMMdd") under the key, computed apart.
    const Case cases[] = {
        {QDate(2026, 12, 14), 5555515},
        {QDate(2026, 12, 15), 1350940},
        {QDate(2024, 2, 29), 26156472},
        {QDate(2027, 1, 1), 13798121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        EXPECT_EQ(R::dayCode(c.date, key), c.code);
        EXPECT_NE(R::dayCode(c.date, QByteArray("another key")), c.code);
        // -1 can't be mistaken for a code, since eight digits only span 0 to 99999999.
        EXPECT_EQ(R::dayCode(c.date, QByteArray()), -1);
    }
    // A valid key does not make up for an invalid date.
    EXPECT_EQ(R::dayCode(QDate(), key), -1);
}
