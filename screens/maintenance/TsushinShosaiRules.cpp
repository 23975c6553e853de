/*
 * Resolves a screen title to an operation and a code kind, from which the other choices follow:
 * keypad, setting row, program, arguments and confirmation. The steps around a program run are
 * apart from each other: the caller starts the program, gives its output to parseMask, then passes
 * the mask with the table counts to readLines. The day code is calculated from a date and a key,
 * while the other two codes have a setting name. Nothing here keeps state or touches files itself.
 */
#include "TsushinShosaiRules.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace
{

struct TitleRow {
    const char* title;
    TsushinShosaiRules::Operation op;
    TsushinShosaiRules::CodeKind code;
};

// The code belongs to the title and can't be derived from the operation: 全打刻データの書込み and USBへ打刻の書込み
// both run WriteUsbDakokuAll, but the first asks for the master code and the second for the USB
// transfer code.
const TitleRow kTitles[] = {
    {"USBメモリへ書込み", TsushinShosaiRules::WriteUsb, TsushinShosaiRules::UsbTransferCode},
    {"USBメモリの読込み", TsushinShosaiRules::ReadUsb, TsushinShosaiRules::UsbTransferCode},
    {"USBへログの書込み", TsushinShosaiRules::WriteUsbLog, TsushinShosaiRules::UsbTransferCode},
    {"全打刻データの書込み", TsushinShosaiRules::WriteUsbDakokuAll, TsushinShosaiRules::MasterCode},
    {"USBへ打刻の書込み", TsushinShosaiRules::WriteUsbDakokuAll,
        TsushinShosaiRules::UsbTransferCode},
    {"バックアップ", TsushinShosaiRules::Backup, TsushinShosaiRules::DayCode},
    {"USBへバックアップ", TsushinShosaiRules::Backup, TsushinShosaiRules::DayCode},
    {"リストア", TsushinShosaiRules::Restore, TsushinShosaiRules::DayCode},
    {"USBからリストア", TsushinShosaiRules::Restore, TsushinShosaiRules::DayCode},
    {"時刻同期", TsushinShosaiRules::TimeSync, TsushinShosaiRules::NoCode},
    {"モデム着信", TsushinShosaiRules::ModemDialIn, TsushinShosaiRules::NoCode},
};

// Points into the constant table, so the result stays valid. An unknown title gives null, which
// the callers turn into NoOperation or NoCode.
const TitleRow* rowOf(const QString& title)
{
    for (const TitleRow& r : kTitles)
        if (title == QString::fromUtf8(r.title))
            return &r;
    return nullptr;
}

} // namespace

TsushinShosaiRules::Operation TsushinShosaiRules::operationOf(const QString& title)
{
    const TitleRow* r = rowOf(title);
    return r ? r->op : NoOperation;
}

TsushinShosaiRules::CodeKind TsushinShosaiRules::codeOf(const QString& title)
{
    const TitleRow* r = rowOf(title);
    return r ? r->code : NoCode;
}

QString TsushinShosaiRules::keyTypeOf(const QString& title)
{
    // Eight asterisks for the day code. Titles with no code, and unknown ones, get the six-digit
    // type too, so this answer doesn't tell whether a code is asked.
    return codeOf(title) == DayCode ? QStringLiteral("パスワード********")
                                    : QStringLiteral("パスワード******");
}

QString TsushinShosaiRules::codeSetting(CodeKind kind)
{
    switch (kind) {
    case UsbTransferCode:
        return QStringLiteral("USB転送暗証番号");
    case MasterCode:
        return QStringLiteral("マスターモード暗証番号");
    // Empty for both DayCode and NoCode, so the caller has to tell these two apart by the kind.
    default:
        return QString();
    }
}

QString TsushinShosaiRules::programOf(Operation op)
{
    switch (op) {
    case WriteUsb:
        return QStringLiteral("/HVX/bin/hvx_usb_writeUsb");
    case ReadUsb:
        return QStringLiteral("/HVX/bin/hvx_usb_readUsb");
    case WriteUsbLog:
        return QStringLiteral("/HVX/bin/hvx_usb_writeUsbLog");
    case WriteUsbDakokuAll:
        return QStringLiteral("/HVX/bin/hvx_usb_writeUsbDakokuAll");
    case Backup:
        return QStringLiteral("/HVX/bin/hvx_usb_backup");
    case Restore:
        return QStringLiteral("/HVX/bin/hvx_usb_restore");
    // Time sync, modem dial-in and NoOperation have no program here, so an empty path must be
    // tested before anything is started.
    default:
        return QString();
    }
}

QStringList TsushinShosaiRules::argumentsOf(Operation op, int port)
{
    switch (op) {
    case WriteUsb:
    case ReadUsb:
    case WriteUsbDakokuAll:
        return {QString::number(port)};
    default:
        return {};
    }
}

// `unsentOnly` is written for every operation. A false there means "count all stamps" only when
// the return value is true.
bool TsushinShosaiRules::countsStamps(Operation op, bool* unsentOnly)
{
    *unsentOnly = op == WriteUsb;
    return op == WriteUsb || op == WriteUsbDakokuAll;
}

bool TsushinShosaiRules::changesData(Operation op)
{
    return op == ReadUsb || op == Restore;
}

bool TsushinShosaiRules::isWrite(Operation op)
{
    return op == WriteUsb || op == WriteUsbLog || op == WriteUsbDakokuAll || op == Backup;
}

QStringList TsushinShosaiRules::confirmLines(const QString& title)
{
    // The third line is empty so that both answers hold three entries. Everything but a read or
    // restore, an unknown title included, gets the text about overwriting the USB memory.
    const Operation op = operationOf(title);
    if (op == ReadUsb || op == Restore)
        return {QStringLiteral("端末内のデータに上書きします。"),
            QStringLiteral("よろしければ「はい」をタッチしてください。"), QString()};
    return {QStringLiteral("USBメモリ内に前回のデータがある場合は"),
        QStringLiteral("上書きします。"),
        QStringLiteral("よろしければ「はい」をタッチしてください。")};
}

bool TsushinShosaiRules::parseMask(const QByteArray& out, int* mask)
{
    bool ok = false;
    // "36\n" gives 36, while "0x24" and empty output fail because only base 10 is accepted. On
    // failure `mask` keeps the caller's value.
    const int value = QString::fromLatin1(out).trimmed().toInt(&ok, 10);
    if (ok)
        *mask = value;
    return ok;
}

// The list order is the order on the screen, and neither the bits nor the table indexes follow it.
// A moved entry must keep its own bit and index. The list is built once, and the returned
// reference stays valid.
const QList<TsushinShosaiRules::ReadFile>& TsushinShosaiRules::readFiles()
{
    // Counts by index: users, groups, panels, inquiries, shifts, alerts,
    // bulletins, chimes, fingers, work kinds.
    static const QList<ReadFile> files = {
        {"user.xml", 0x1, "　　　氏名マスタ", 0},
        {"group.xml", 0x4, "　グループマスタ", 1},
        {"panel.xml", 0x8, "　　　　　パネル", 2},
        {"shoukai.xml", 0x10, "　　　　個人照会", 3},
        {"shift.xml", 0x200, "　　　　　シフト", 4},
        {"alert.xml", 0x1000, "　　　　アラート", 5},
        {"bulletin.xml", 0x40, "メッセージボード", 6},
        {"chime_setting.xml", 0x80, "　　　　チャイム", 7},
        {"fv_send.xml", 0x2, "　　指静脈データ", 8},
        {"setting.xml", 0x20, "　　　　運用設定", -1},
        {"kinku.xml", 0x400, "　勤務区分マスタ", 9},
        {"sound_info.xml", 0x100, "　　　　サウンド", -1},
    };
    return files;
}

// The caller passes the file test and the counts in, which keeps the list free of file and
// database access. The result is the heading and twelve file lines. With mask 36 (0x20 + 0x4) and
// every file present, group.xml and setting.xml read 失敗, and a user count of 120 reads 120件.
QStringList TsushinShosaiRules::readLines(
    int mask, const std::function<bool(const QString& file)>& exists, const QList<int>& counts)
{
    QStringList lines{QStringLiteral("USBメモリの読み込みが完了しました。")};
    for (const ReadFile& f : readFiles()) {
        // Absence is tested first, so a missing file reads なし even when its bit is set. A count
        // list that is too short gives 0件 for the indexes it lacks.
        QString result;
        if (!exists(QString::fromLatin1(f.file)))
            result = QStringLiteral("なし");
        else if (mask & f.bit)
            result = QStringLiteral("失敗");
        else if (f.table < 0)
            result = QStringLiteral("成功");
        else
            result = QStringLiteral("%1件").arg(counts.value(f.table, 0));
        lines << QString::fromUtf8(f.label) + QStringLiteral("：") + result;
    }
    return lines;
}

int TsushinShosaiRules::dayCode(const QDate& date, const QByteArray& key)
{
    // Without this test an empty key would still yield a code that could be worked out from the
    // date alone.
    if (key.isEmpty() || !date.isValid())
        return -1;
    // SHA-256 gives 32 bytes, so the four read below exist. Each goes through quint8 first because
    // char may be signed, and a byte from 0x80 up would otherwise spread ones over the higher
    // bits.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        date.toString(QStringLiteral("yyyyMMdd")).toLatin1(), key, QCryptographicHash::Sha256);
    // The first four bytes, big-endian, cut to eight decimal digits.
    const quint32 head = (quint32(quint8(mac[0])) << 24) | (quint32(quint8(mac[1])) << 16)
        | (quint32(quint8(mac[2])) << 8) | quint32(quint8(mac[3]));
    // The remainder is below 100000000 and fits an int: 4294967295 gives 94967295. Being a number,
    // it carries no leading zeros, so 300000042 gives 42.
    return int(head % 100000000u);
}

QString TsushinShosaiRules::backgroundOf(int mode, const QString& title)
{
    const QString pattern = mode == 1 || mode == 2
        ? QStringLiteral("../Parts/メンテナンス/背景_%1.png")
        : QStringLiteral("../Parts/通信Basic/背景_%1.png");
    return QString(pattern).replace(QStringLiteral("%1"), title);
}
