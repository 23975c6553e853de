/*
 * Edits a string key by key and converts it to and from a list of ints, by rules picked from the
 * key type name. Setting the type fixes the length limits; setting the original values then builds
 * the string and keeps a copy to go back to. The type has to come first, because the number of
 * values and their layout depend on it. Digits, fill and clear presses then edit the string, and
 * getValues() parses it back by position. An unset number is -1, and a string containing "-1" is
 * an unset entry.
 */
#include "KeypadEntry.h"

#include "BeepModule.h"
#include "HxClock.h"
#include "KeypadText.h"

#include <QDate>
#include <QDebug>

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// The key type tests read as a list of names.
const auto is = &KeypadText::isOneOf;

bool isTimeKind(const QString& k)
{
    return is(k, {"時刻", "時刻NULL", "時刻設定", "勤務時刻", "勤務時刻2", "時刻帯"});
}

int num(const QString& s)
{
    return s.toInt();
}

bool validDateOf(const QString& eight)
{
    const int y = num(eight.left(4));
    return y >= 2016 && y <= 2037 && QDate::isValid(y, num(eight.mid(4, 2)), num(eight.mid(6, 2)));
}

// A period is also checked at 8 characters, when just its start is typed; at 16 both dates must be
// valid and in order. Comparing them as numbers works because yyyymmdd sorts by date.
bool validDate(const QString& keyType, const QString& s)
{
    const int n = s.size();
    const bool date = is(keyType, {"年月日設定"});
    const bool period = is(keyType, {"年月日期間"});
    if ((date || period) && n == 8)
        return validDateOf(s);
    if (period && n == 16)
        return validDateOf(s.left(8)) && validDateOf(s.mid(8))
            && s.left(8).toLongLong() <= s.mid(8).toLongLong();
    return false;
}

} // namespace

bool KeypadEntry::isSecret(const QString& keyType)
{
    // The magnetic cards' security numbers are what a card must carry to be
    // accepted: kept out of the log like a password.
    return KeypadText::isPassword(keyType) || keyType == QLatin1String("ID")
        || keyType == QStringLiteral("磁気カード3");
}

// Where the lower limit is below the upper, the last field may be typed short: a time takes "123"
// for 12:03. Kinds not named here take one character.
void KeypadEntry::lengthsOf(const QString& k, int* minLength, int* maxLength)
{
    int lo = 1, hi = 1;
    if (is(k, {"秒", "分", "時", "日", "日前まで", "磁気カード2"}))
        hi = 2;
    else if (is(k, {"秒三桁"}))
        hi = 3;
    else if (is(k, {"ポート番号"}))
        hi = 5;
    else if (is(k, {"ID"}))
        hi = 9;
    else if (is(k, {"パスワード", "パスワード******"}))
        lo = hi = 6;
    else if (is(k, {"パスワード****"}))
        lo = hi = 4;
    else if (is(k, {"パスワード********"}))
        lo = hi = 8;
    else if (is(k, {"時刻", "時刻設定", "時刻NULL", "勤務時刻", "勤務時刻2", "磁気カード1"}))
        lo = 3, hi = 4;
    else if (is(k, {"時刻帯", "年月日設定"}))
        lo = 7, hi = 8;
    else if (is(k, {"年月日期間"}))
        lo = 15, hi = 16;
    else if (is(k, {"アドレス", "アドレス2"}))
        lo = 10, hi = 12;
    else if (is(k, {"磁気カード3"}))
        hi = 4;
    *minLength = lo;
    *maxLength = hi;
}

int KeypadEntry::valueCount() const
{
    if (is(keyType, {"時刻帯", "年月日期間", "磁気カード1"}))
        return 2;
    if (is(keyType, {"年月日設定"}))
        return 3;
    if (is(keyType, {"アドレス", "アドレス2"}))
        return 4;
    return 1;
}

void KeypadEntry::ensureValues()
{
    while (values.size() < valueCount())
        values.append(-1);
}

// Leaves value, origin and changed alone, so the original values must be set again for the string
// to match a new type.
void KeypadEntry::setKeyType(const QString& k)
{
    keyType = k;
    lengthsOf(k, &minLength, &maxLength);
    ensureValues();
}

QString KeypadEntry::valueString(const QString& k, const QList<int>& values)
{
    auto at = [&](int i) { return i < values.size() ? values.at(i) : -1; };
    if (isTimeKind(k)) {
        const int count = k == L("時刻帯") ? 2 : 1;
        QString s;
        for (int i = 0; i < count; ++i) {
            // 570 minutes gives "0930". One unset half of a time band is enough for getValues() to
            // read the whole band as unset.
            const int v = at(i);
            if (v < 0)
                s += QStringLiteral("-1");
            else
                s += QStringLiteral("%1%2")
                         .arg(v / 60, 2, 10, QLatin1Char('0'))
                         .arg(v % 60, 2, 10, QLatin1Char('0'));
        }
        return s;
    }
    if (is(k, {"年月日設定"})) {
        if (at(0) < 0 || at(1) < 0 || at(2) < 0)
            return QString();
        return QStringLiteral("%1%2%3")
            .arg(at(0), 4, 10, QLatin1Char('0'))
            .arg(at(1), 2, 10, QLatin1Char('0'))
            .arg(at(2), 2, 10, QLatin1Char('0'));
    }
    // Each date is held as one number, such as 20240401, so two of them join to 16 characters.
    if (is(k, {"年月日期間"}))
        return QString::number(at(0)) + QString::number(at(1));
    if (is(k, {"アドレス", "アドレス2"})) {
        // One unset octet makes the whole address unset: a half address
        // cannot be typed on the keypad either.
        if (at(0) < 0 || at(1) < 0 || at(2) < 0 || at(3) < 0)
            return QStringLiteral("-1-1-1-1");
        QString s;
        for (int i = 0; i < 4; ++i)
            s += QStringLiteral("%1").arg(at(i), 3, 10, QLatin1Char('0'));
        return s;
    }
    // An unset password starts an empty entry, never the unset marker: "-1"
    // would count as complete and let an untouched keypad answer.
    if (KeypadText::isPassword(k)) {
        int minLength = 0, maxLength = 0;
        lengthsOf(k, &minLength, &maxLength);
        // The number has lost its leading zeros, so they are put back: with a maxLength of 6, 42
        // becomes "000042".
        return at(0) < 0 ? QString()
                         : QStringLiteral("%1").arg(at(0), maxLength, 10, QLatin1Char('0'));
    }
    if (is(k, {"ID"}))
        return at(0) < 0 ? QString() : QStringLiteral("%1").arg(at(0), 9, 10, QLatin1Char('0'));
    if (is(k, {"磁気カード1"})) {
        if (at(0) < 0 || at(1) < 0)
            return QStringLiteral("-1");
        return QStringLiteral("%1%2")
            .arg(qMin(at(0), at(1)), 2, 10, QLatin1Char('0'))
            .arg(qMax(at(0), at(1)), 2, 10, QLatin1Char('0'));
    }
    // Shown counting from 1 but held counting from 0; getValues() takes the 1 off again.
    if (is(k, {"時計画面"}))
        return QString::number(at(0) + 1);
    return QString::number(at(0));
}

void KeypadEntry::setOriginalValue(int v)
{
    ensureValues();
    values[0] = v;
    value = getValueString();
    // origin is what calcClear() goes back to, and changed false lets the first digit replace the
    // value instead of extending it.
    origin = value;
    changed = false;
}

void KeypadEntry::setOriginalValues(QList<int> list)
{
    values = list;
    if (values.isEmpty())
        values.append(-1);
    ensureValues();
    value = getValueString();
    origin = value;
    changed = false;
}

int KeypadEntry::hoursLimit() const
{
    if (keyType == L("勤務時刻"))
        return workHoursLimit;
    if (keyType == L("勤務時刻2"))
        return 99;
    return 23;
}

// Clamped so that a prefilled year passes the same range check as a typed one.
int KeypadEntry::currentYear()
{
    const int y = HxClock::now().date().year();
    return qBound(2016, y, 2037);
}

// The first digit replaces the shown value, and a one-character kind replaces it on each press.
// After calcClear() has set "-1" for "時刻NULL", digits are refused until another calcClear() brings
// origin back.
void KeypadEntry::calcValue(const QString& key)
{
    if (!changed || maxLength == 1)
        value = key;
    else if (value.contains(QLatin1String("-1")))
        BeepModule::playTouchNG();
    else
        appendValue(&value, key);
    changed = true;
}

// Takes back the digit appendValue() just added and, if restore is given, puts back the one it had
// pushed out.
void KeypadEntry::appendNG(QString* text, const QString& restore)
{
    BeepModule::playTouchNG();
    text->chop(1);
    if (!restore.isEmpty())
        text->append(restore);
}

// Adds a digit, then checks the field it completes, judging by the new length. In a full entry the
// last digit is replaced: "20240131" plus 2 gives "20240132", which fails, so the 1 comes back.
void KeypadEntry::appendValue(QString* text, const QString& key)
{
    // A full masked entry refuses the digit: replacing its last digit, as a
    // visible entry does, would change the entry where nobody can see it.
    if (KeypadText::isPassword(keyType) && text->size() >= maxLength) {
        BeepModule::playTouchNG();
        return;
    }
    QString removed;
    if (text->size() >= maxLength) {
        removed = text->right(1);
        text->chop(1);
    }
    text->append(key);
    const int n = text->size();
    const QString& k = keyType;
    if (is(k, {"時", "時刻", "時刻NULL", "時刻設定", "時刻帯", "勤務時刻", "勤務時刻2"})) {
        // Lengths 2 and 6 end an hour, 4 and 8 a minute. Odd lengths go unchecked, so "127"
        // stands, but the digit after it is refused.
        if ((n == 2 || n == 6) && num(text->right(2)) > hoursLimit())
            appendNG(text, QString());
        else if ((n == 4 || n == 8) && num(text->right(2)) > 59)
            appendNG(text, removed);
    } else if (is(k, {"年月日設定"})) {
        const int y = num(text->right(4));
        const int m = num(text->right(2));
        if (n == 4 && (y < 2016 || y > 2037))
            appendNG(text, QString());
        else if (n == 6 && (m < 1 || m > 12))
            appendNG(text, QString());
        else if (n == 8 && !validDate(k, *text))
            appendNG(text, removed);
    } else if (is(k, {"年月日期間"})) {
        const int y = num(text->right(4));
        const int m = num(text->right(2));
        if ((n == 4 || n == 12) && (y < 2016 || y > 2037))
            appendNG(text, QString());
        else if ((n == 6 || n == 14) && (m < 1 || m > 12))
            appendNG(text, QString());
        else if (n == 8 && !validDate(k, *text))
            appendNG(text, QString());
        else if (n == 16 && !validDate(k, *text))
            appendNG(text, removed);
    } else if (is(k, {"アドレス", "アドレス2"})) {
        // The digits typed so far in the last octet, 1 to 3. "19225" plus 6 makes 256, so the 6 is
        // taken back.
        const int part = n % 3 == 0 ? 3 : n % 3;
        if (num(text->right(part)) > 255)
            appendNG(text, removed);
    } else if (is(k, {"ポート番号"})) {
        if (text->toLongLong() > 65535)
            appendNG(text, removed);
    }
}

// Deletes one digit and, in padded kinds, the zero left in front of it, so that zero needs no
// press of its own.
void KeypadEntry::removeLastChar(QString* text)
{
    text->chop(1);
    const int n = text->size();
    const bool zeroLast = text->endsWith(QLatin1Char('0'));
    const QString& k = keyType;
    if (is(k, {"磁気カード1"})) {
        if ((n == 1 || n == 3) && zeroLast)
            text->chop(1);
    } else if (is(k, {"年月日設定"})) {
        // "202405" loses the 5 and then the 0, back to "2024".
        if ((n == 5 || n == 7) && zeroLast)
            text->chop(1);
    } else if (is(k, {"年月日期間"})) {
        if ((n == 5 || n == 7 || n == 13 || n == 15) && zeroLast)
            text->chop(1);
    } else if (is(k, {"アドレス", "アドレス2"})) {
        // The shortened octet loses its leading zeros: "192016" becomes "19201", then "1921". An
        // octet of 0 is dropped, so "192005" ends as "192".
        const int part = n % 3;
        if (part != 0) {
            const int octet = num(text->right(part));
            text->chop(part);
            if (octet != 0)
                text->append(QString::number(octet));
            qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << L("アドレスパディング：") << *text;
        }
    }
}

// Fills up the field being typed, or starts a date at the current year. An entry holding "-1"
// stays as it is.
void KeypadEntry::calcFree()
{
    const int n = value.size();
    if (value.contains(QLatin1String("-1")))
        return;
    const QString& k = keyType;
    if (is(k, {"磁気カード1"})) {
        if (n == 1)
            value.prepend(QLatin1Char('0'));
    } else if (is(k, {"時刻", "時刻NULL", "時刻設定", "勤務時刻", "勤務時刻2"})) {
        if (n == 0)
            value = QStringLiteral("00");
        else if (n == 1)
            value.prepend(QLatin1Char('0'));
    } else if (is(k, {"時刻帯"})) {
        if (n == 1)
            value.prepend(QLatin1Char('0'));
        // Taken before the loop because value grows inside it. "9" is "09" by now and becomes
        // "0900", which completes the start time.
        const int m = value.size();
        if (m <= 3) {
            for (int i = 0; i < 4 - m; ++i)
                appendValue(&value, QStringLiteral("0"));
        }
    } else if (is(k, {"年月日設定", "年月日期間"})) {
        if (changed && n > 0) {
            // A lone digit after a complete field gets a zero in front: "20245" becomes "202405".
            // A lone 0 is refused, as it would make month or day 00.
            const bool pads = n == 5 || (k == L("年月日期間") && (n == 7 || n == 13 || n == 15));
            if (pads) {
                if (value.endsWith(QLatin1Char('0')))
                    BeepModule::playTouchNG();
                else
                    value.insert(n - 1, QLatin1Char('0'));
            }
        } else {
            // An untouched or empty date restarts here; changed is set so that the next digit
            // follows the year instead of replacing it.
            value = QString::number(currentYear());
            changed = true;
        }
    } else if (is(k, {"アドレス", "アドレス2"})) {
        // until is the length at which the current octet ends, and zeros go in at its start:
        // "1925" becomes "19205", then "192005". The last octet needs none, since getValues()
        // reads whatever follows the ninth digit.
        int until = 0;
        if (n == 1 || n == 2)
            until = 3;
        else if (n == 4 || n == 5)
            until = 6;
        else if (n == 7 || n == 8)
            until = 9;
        while (until > 0 && value.size() < until)
            value.insert(until - 3, QLatin1Char('0'));
    }
}

// An untouched value is cleared as a whole, a typed one digit by digit; once the entry is empty,
// the next call returns to origin.
void KeypadEntry::calcClear()
{
    if (secret())
        qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "Min:" << minLength << "Max:" << maxLength
                           << "Len:" << value.size() << "Changed:" << changed;
    else
        qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "Min:" << minLength << "Max:" << maxLength
                           << "Len:" << value.size() << "Value:" << value << "Origin:" << origin
                           << "Changed:" << changed;
    if (changed) {
        if (maxLength == 1 || value.isEmpty() || value.contains(QLatin1String("-1"))) {
            value = origin;
            changed = false;
        } else {
            removeLastChar(&value);
        }
        return;
    }
    if (keyType == L("時刻NULL") && value == QLatin1String("-1")) {
        // Already none: the entry stays as it was set, so a digit starts it.
        return;
    }
    // A cleared date keeps a year to type after, and a cleared "時刻NULL" becomes the unset marker,
    // which isMinimumOrMore() accepts.
    if (keyType == L("年月日設定"))
        value = QString::number(currentYear());
    else if (keyType == L("時刻NULL"))
        value = QStringLiteral("-1");
    else
        value.clear();
    changed = true;
}

// A password starts over from empty, while other kinds keep their entry. With changed set,
// calcClear() would then restore origin.
void KeypadEntry::entryRefused()
{
    if (!KeypadText::isPassword(keyType))
        return;
    value.clear();
    changed = true;
}

// The "-1" marker counts as complete whatever its length. The kinds listed below also accept an
// empty entry, which getValues() turns into -1.
bool KeypadEntry::isMinimumOrMore() const
{
    if (value.size() >= minLength || value.contains(QLatin1String("-1")))
        return true;
    return value.isEmpty()
        && is(keyType,
            {"アドレス", "アドレス2", "勤務時刻", "勤務時刻2", "時刻帯", "磁気カード2",
                "磁気カード3"});
}

bool KeypadEntry::isValidDate() const
{
    return validDate(keyType, value);
}

// An incomplete entry leaves the list as it was, so the caller gets the earlier values and needs
// isMinimumOrMore() to tell the difference.
QList<int> KeypadEntry::getValues()
{
    if (secret())
        qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "len:" << value.size()
                           << "minCount:" << minLength;
    else
        qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "Value:" << value << "len:" << value.size()
                           << "minCount:" << minLength;
    if (!isMinimumOrMore())
        return values;
    ensureValues();
    const QString& k = keyType;
    const QString& s = value;
    const bool unset = s.isEmpty() || s.contains(QLatin1String("-1"));
    // The minutes may be a single digit: "123" gives 12 * 60 + 3 = 723.
    auto minutes = [](const QString& hhmm) { return num(hhmm.left(2)) * 60 + num(hhmm.mid(2)); };
    if (is(k, {"時刻", "時刻設定", "時刻NULL", "勤務時刻", "勤務時刻2"})) {
        // A time left unset stays unset (-1), never a negative number of minutes.
        values[0] = unset ? -1 : minutes(s);
    } else if (is(k, {"時刻帯"})) {
        if (unset) {
            values[0] = -1;
            values[1] = -1;
        } else {
            values[0] = minutes(s.left(4));
            values[1] = minutes(s.mid(4));
        }
    } else if (is(k, {"年月日設定"})) {
        values[0] = num(s.left(4));
        values[1] = num(s.mid(4, 2));
        // Takes one or two digits, so "2024045" reads as day 5.
        values[2] = num(s.mid(6));
    } else if (is(k, {"年月日期間"}) && unset) {
        values[0] = -1;
        values[1] = -1;
    } else if (is(k, {"年月日期間"})) {
        // s refers to value, so the entry itself is completed: "202404012024045" gets a 0 before
        // its last digit, and the end date reads 20240405.
        if (s.size() == 15 && !s.endsWith(QLatin1Char('0')))
            value.insert(14, QLatin1Char('0'));
        values[0] = num(value.left(8));
        values[1] = num(value.mid(8));
    } else if (is(k, {"アドレス", "アドレス2"})) {
        if (s.isEmpty() || s == QLatin1String("-1-1-1-1")) {
            for (int i = 0; i < 4; ++i)
                values[i] = -1;
        } else {
            values[0] = num(s.left(3));
            values[1] = num(s.mid(3, 3));
            values[2] = num(s.mid(6, 3));
            values[3] = num(s.mid(9));
        }
    } else if (is(k, {"磁気カード1"}) && unset) {
        // The unset marker stands for both positions.
        values[0] = -1;
        values[1] = -1;
    } else if (is(k, {"磁気カード1"})) {
        // "0703" comes back as 3 and 7, smaller first, as valueString() writes them.
        const int a = num(s.left(2));
        const int b = num(s.mid(2));
        values[0] = qMin(a, b);
        values[1] = qMax(a, b);
    } else if (is(k, {"磁気カード2", "磁気カード3"})) {
        values[0] = unset ? -1 : num(s);
    } else if (is(k, {"時計画面"})) {
        values[0] = num(s) - 1;
    } else {
        values[0] = num(s);
    }
    if (!secret())
        for (int i = 0; i < valueCount(); ++i)
            qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << QStringLiteral("Values[%1]:").arg(i)
                               << values.at(i);
    return values;
}

// For "年月日設定" min and max bound the year. For other kinds each value must lie within them, so -1
// fails unless min allows it, and an empty list passes.
bool KeypadEntry::isOutOfRange(const QString& k, const QList<int>& values, int min, int max)
{
    if (k == L("年月日設定")) {
        if (values.size() < 3)
            return true;
        const int y = values.at(0), m = values.at(1), d = values.at(2);
        return !(QDate::isValid(y, m, d) && y >= min && y <= max && m >= 1 && m <= 12 && d >= 1
            && d <= 31);
    }
    for (int v : values) {
        if (isSecret(k))
            qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "Min:" << min << "Max:" << max;
        else
            qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << "Min:" << min << "Max:" << max
                               << "Value:" << v;
        if (v < min || v > max)
            return true;
    }
    return false;
}
