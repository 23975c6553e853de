/*
 * Maps each cell of the magnetic card table to its key, setting name, key type and position, and
 * judges what is entered in it. The key type chosen by row steers the rest: it decides whether
 * values are shown and checked as a start and end pair or as a single number, and whether the log
 * may contain them. The functions keep no state between calls.
 */
#include "MagLayoutRules.h"

#include "Keypad.h"

#include <QRegularExpression>

namespace
{

// These two types are named once because the display, log and width rules compare against the very
// strings keyTypeOf returns.
const QString kIdType = QStringLiteral("磁気カード1");
const QString kSecurityNumberType = QStringLiteral("磁気カード3");

} // namespace

QString MagLayoutRules::rowTitle(int row)
{
    switch (row) {
    case 0:
        return QStringLiteral("ID番号読取位置");
    case 1:
        return QStringLiteral("セキュリティ開始位置");
    case 2:
        return QStringLiteral("セキュリティ番号1");
    case 3:
        return QStringLiteral("セキュリティ番号2");
    default:
        return QString();
    }
}

QString MagLayoutRules::cellKey(int row, int pattern)
{
    if (row == 0)
        return QStringLiteral("00_%1").arg(pattern);
    if (row == 1)
        return QStringLiteral("01_%1").arg(pattern);
    return QStringLiteral("0%1_%2").arg(row).arg(pattern);
}

bool MagLayoutRules::parseKey(const QString& key, int* row, int* pattern)
{
    // Accepts exactly the twelve cells: "02_1" gives row 2, pattern 1, while "04_0" fails and
    // leaves both outputs untouched.
    static const QRegularExpression form(QStringLiteral("^0([0-3])_([0-2])$"));
    const QRegularExpressionMatch m = form.match(key);
    if (!m.hasMatch())
        return false;
    *row = m.captured(1).toInt();
    *pattern = m.captured(2).toInt();
    return true;
}

QString MagLayoutRules::settingName(int row, int pattern)
{
    switch (row) {
    case 0:
        // The second arg puts a literal "%2" back, so pattern 1 gives "ID番号読取位置1(%2)", which
        // startName and endName complete.
        return QStringLiteral("ID番号読取位置%1(%2)").arg(pattern).arg(QStringLiteral("%2"));
    case 1:
        return QStringLiteral("セキュリティ開始位置%1").arg(pattern);
    default:
        // The number's own index comes first, then the pattern: row 3, pattern 2 ends in "22".
        return QStringLiteral("セキュリティ番号%1%2").arg(row - 1).arg(pattern);
    }
}

QString MagLayoutRules::startName(const QString& name)
{
    // replace changes the string it is called on, hence the copy. A name without "%2" comes back
    // unchanged.
    return QString(name).replace(QStringLiteral("%2"), QStringLiteral("開始"));
}

QString MagLayoutRules::endName(const QString& name)
{
    return QString(name).replace(QStringLiteral("%2"), QStringLiteral("終了"));
}

QString MagLayoutRules::keyTypeOf(int row)
{
    if (row == 0)
        return kIdType;
    if (row == 1)
        return QStringLiteral("磁気カード2");
    return kSecurityNumberType;
}

short MagLayoutRules::keypadX(int pattern)
{
    static const short xs[Patterns] = {493, 60, 200};
    // A pattern outside 0 to 2 falls back to the first position instead of reading past the array.
    return pattern >= 0 && pattern < Patterns ? xs[pattern] : xs[0];
}

QString MagLayoutRules::reportImage(int row)
{
    if (row == 0)
        return QStringLiteral("../Parts/設定系/磁気カード/説明_ID番号読取位置.png");
    if (row == 1)
        return QStringLiteral("../Parts/設定系/磁気カード/説明_セキュリティ開始位置.png");
    return QStringLiteral("../Parts/設定系/磁気カード/説明_セキュリティ番号.png");
}

QString MagLayoutRules::displayText(const QString& keyType, const QList<int>& values)
{
    if (keyType == kIdType) {
        const int a = values.value(0, -1);
        const int b = values.value(1, -1);
        // The ends may be entered in either order: 12 and 5 show as "5～12".
        return QStringLiteral("%1～%2").arg(qMin(a, b)).arg(qMax(a, b));
    }
    return Keypad::toText(keyType, values.value(0, -1), false);
}

QString MagLayoutRules::logText(const MagItem& item)
{
    QStringList values;
    for (int v : item.values)
        values << (item.keyType == kSecurityNumberType ? (v < 0 ? QStringLiteral("unset") : QStringLiteral("set"))
                                                       : QString::number(v));
    return QStringLiteral("%1 %2 %3 [%4] %5-%6 (%7,%8) keypad (%9,%10)")
        .arg(item.key, item.name, item.keyType, values.join(QLatin1Char(',')))
        .arg(item.min)
        .arg(item.max)
        .arg(item.x)
        .arg(item.y)
        .arg(item.keypadX)
        .arg(item.keypadY);
}

bool MagLayoutRules::isOutOfRange(const QList<int>& values, int min, int max)
{
    // A first value of -1 means unset, which is not a range error, and the values after it are
    // then not looked at. An ID pair with one end unset must therefore be caught before this is
    // called, as check does.
    if (values.isEmpty() || values.first() == -1)
        return false;
    for (int v : values)
        if (v < min || v > max)
            return true;
    return false;
}

bool MagLayoutRules::isOverlong(const QString& keyType, const QList<int>& values)
{
    if (keyType != kIdType || values.size() < 2)
        return false;
    // The difference is one less than the digits read, since both ends count: 5 to 12 differ by 7
    // and read 8 digits. The limits 2 and 8 thus stand for 3 and 9 digits, and the order of the
    // ends does not matter.
    const int width = qAbs(values.at(1) - values.at(0));
    return width < 2 || width > 8;
}

MagLayoutRules::Check MagLayoutRules::check(
    const QString& keyType, const QList<int>& values, bool minimumOrMore, int min, int max)
{
    // The first failing check decides the message. With a range of 1 to 30, the pair 3 and 40 is
    // OutOfRange although it is also too wide, while 3 and 20 passes the range and is Overlong.
    if (!minimumOrMore)
        return TooShort;
    if (keyType == kIdType) {
        const bool startUnset = values.value(0, -1) < 0;
        const bool endUnset = values.value(1, -1) < 0;
        // Half a pair reads no ID. A pair unset on both ends passes the range
        // and is then too narrow a width.
        if (startUnset != endUnset)
            return TooShort;
    }
    if (isOutOfRange(values, min, max))
        return OutOfRange;
    if (isOverlong(keyType, values))
        return Overlong;
    return Accepted;
}
