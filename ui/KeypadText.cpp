/*
 * Turns stored setting values and half-typed edit strings into Japanese display text, choosing
 * each rule by comparing the key type's name. toText renders an integer. display renders an edit
 * string: it tests for the unset markers, then passes positional digits to insertDelimiter and
 * choices to toText as numbers. rangeMessage words its bounds through toText. No state is kept
 * between calls, but the tests inside a function run from top to bottom and the first match
 * returns, so their order matters.
 */
#include "KeypadText.h"

#include <QDebug>
#include <QStringList>

namespace
{

// The literals hold Japanese as UTF-8 bytes, so they must be decoded as such; a Latin-1 conversion
// would garble them and no key type would match.
QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// The key type tests read as a list of names.
const auto is = &KeypadText::isOneOf;

// Text that is empty or no number gives 0, so callers look at the length or the unset marker
// before they trust the result.
int num(const QString& digits)
{
    return digits.toInt();
}

// Year, month and day of eight (or fewer) typed characters, as plain numbers.
QString dateText(const QString& s)
{
    // The length of the input decides how much is shown, since a piece not yet typed would read as
    // 0. A dot follows as soon as a piece is complete: "2024" gives "2024.", "202403" gives
    // "2024.3." and "20240305" gives "2024.3.5".
    const int n = s.size();
    const QString year = QString::number(num(s.left(4)));
    const QString month = QString::number(num(s.mid(4, 2)));
    const QString day = QString::number(num(s.mid(6)));
    if (n >= 7)
        return QStringLiteral("%1.%2.%3").arg(year, month, day);
    if (n == 6)
        return QStringLiteral("%1.%2.").arg(year, month);
    if (n == 5)
        return QStringLiteral("%1.%2").arg(year, month);
    if (n == 4)
        return QStringLiteral("%1.").arg(year);
    if (n >= 1)
        return year;
    return QString();
}

QString masked(const QString& edit)
{
    // The markers are tested before masking; as two-character strings they would otherwise look
    // like two typed digits.
    if (edit == QLatin1String("-1"))
        return QString();
    if (edit == QLatin1String("-2"))
        return L("エラー");
    return QString(edit.size(), QLatin1Char('*'));
}

} // namespace

// Matches whole names, not prefixes, so "時刻" does not take in "時刻帯". Families of key types are
// tested with startsWith instead.
bool KeypadText::isOneOf(const QString& keyType, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (keyType == QString::fromUtf8(n))
            return true;
    return false;
}

bool KeypadText::isPassword(const QString& keyType)
{
    return keyType.startsWith(L("パスワード"));
}

QString KeypadText::shortMessage()
{
    return L("入力が不足しています。");
}

QString KeypadText::rangeMessage(const QString& keyType, int min, int max)
{
    // The minimum is clamped, so an unset -1 reads as the text for 0 and not as a placeholder such
    // as "--:--". The maximum is passed as it is.
    QString lo = toText(keyType, min, true);
    QString hi = toText(keyType, max, false);
    // Stored bounds are numbers; a password's bounds are not secret, and
    // asterisks would say nothing.
    if (isPassword(keyType)) {
        lo = QString::number(qMax(0, min));
        hi = QString::number(max);
    }
    // Year bounds come out of toText as a bare year; the first day is added to the lower one and
    // the last day to the upper one, so both read as whole dates.
    if (lo == QLatin1String("2015"))
        lo = QStringLiteral("2015.01.01");
    if (hi == QLatin1String("2050"))
        hi = QStringLiteral("2050.12.31");
    return L("入力可能範囲は%1～%2です。").arg(lo, hi);
}

QString KeypadText::toTextFromMinute(int v)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO
                       << QStringLiteral("val: %1, hh: %2, mm: %3").arg(v).arg(v / 60).arg(v % 60);
    // Hours are not wrapped at 24, so times past midnight stay on the same working day: 545 gives
    // "09:05" and 1500 gives "25:00".
    if (v < 0)
        return QStringLiteral("--:--");
    return QStringLiteral("%1:%2")
        .arg(v / 60, 2, 10, QLatin1Char('0'))
        .arg(v % 60, 2, 10, QLatin1Char('0'));
}

// Designs are stored from 0 and shown from 1; display subtracts 1 from the typed number before it
// comes here.
QString KeypadText::toTextFromTokeiGamen(int v)
{
    return QString::number(v + 1);
}

// Like the other word lists below, the default branch serves 0 and also a value outside the list,
// so a text is returned in every case.
QString KeypadText::toTextFromVolume(int v)
{
    switch (v) {
    case 1:
        return L("小");
    case 2:
        return L("中");
    case 3:
        return L("大");
    default:
        return L("なし");
    }
}

QString KeypadText::toTextFromSpeaker(int v)
{
    switch (v) {
    case 1:
        return L("外部SP");
    case 2:
        return L("内SP+外SP");
    case 3:
        return L("接点");
    default:
        return L("内部SP");
    }
}

QString KeypadText::toTextFromWorkType(int v)
{
    switch (v) {
    case 1:
        return L("出勤");
    case 2:
        return L("退勤");
    case 3:
        return L("出退勤");
    case 4:
        return L("後優先");
    default:
        return L("標準");
    }
}

QString KeypadText::toTextFromBentoTichet(int v)
{
    switch (v) {
    case 1:
        return L("設定2");
    case 2:
        return L("設定3");
    default:
        return L("設定1");
    }
}

QString KeypadText::toText(const QString& keyType, int value, bool clampNegative)
{
    // Clamping comes before the number and the on/off state are derived. With it, the branches for
    // a negative value below are not reached.
    if (clampNegative && value < 0)
        value = 0;
    // Any nonzero value counts as on, not just 1.
    const bool on = value != 0;
    const QString n = QString::number(value);
    if (is(keyType, {"するしない"}))
        return on ? L("する") : L("しない");
    if (is(keyType, {"使用するしない"}))
        return on ? L("使用する") : L("使用しない");
    if (is(keyType, {"有効無効"}))
        return on ? L("有効") : L("無効");
    if (is(keyType, {"専用共用"}))
        return on ? L("専用") : L("共用");
    if (is(keyType, {"1224"}))
        return on ? QStringLiteral("24H") : QStringLiteral("12H");
    if (is(keyType, {"自動手動"}))
        return on ? L("自動") : L("手動");
    if (is(keyType, {"標準簡易"}))
        return on ? L("簡易") : L("標準");
    if (is(keyType, {"秒", "秒三桁"}))
        return L("%1秒").arg(n);
    if (is(keyType, {"分"}))
        return L("%1分").arg(n);
    if (is(keyType, {"時"}))
        return L("%1時").arg(n);
    if (is(keyType, {"日"}))
        return L("%1日").arg(n);
    if (is(keyType, {"日前まで"}))
        return L("%1日前まで").arg(n);
    if (is(keyType, {"カード登録"}))
        return L("%1枚").arg(n);
    // A stored password is shown as a row of asterisks, an unset one as nothing.
    if (isPassword(keyType)) {
        if (value < 0)
            return QString();
        // The row does not reveal the stored value's length. The plain type gets six asterisks; a
        // longer name gets one for each character after the five-character prefix, but at least
        // four, so an eleven-character name gives six.
        const int stars = keyType == L("パスワード") ? 6 : qMax(4, keyType.size() - 5);
        return QString(stars, QLatin1Char('*'));
    }
    if (is(keyType, {"ID"}))
        return QStringLiteral("%1").arg(value, 9, 10, QLatin1Char('0'));
    if (is(keyType, {"年月日設定"}))
        return value < 0 ? QStringLiteral("--") : n;
    if (is(keyType, {"年月日期間"}))
        return value < 0 ? QString() : n;
    if (is(keyType, {"アドレス", "アドレス2"}))
        return value < 0 ? QStringLiteral("---") : n;
    if (is(keyType, {"音源"}))
        return L("ブザー音");
    if (is(keyType, {"音量"}))
        return toTextFromVolume(value);
    if (is(keyType, {"スピーカー"}))
        return toTextFromSpeaker(value);
    if (is(keyType, {"出勤退勤"}))
        return toTextFromWorkType(value);
    if (is(keyType, {"時計画面"}))
        return toTextFromTokeiGamen(value);
    if (is(keyType, {"時刻", "時刻帯", "時刻設定"}))
        return toTextFromMinute(value);
    if (is(keyType, {"時刻NULL"}))
        return value < 0 ? L("なし") : toTextFromMinute(value);
    if (is(keyType, {"勤務時刻", "勤務時刻2"}))
        return value < 0 ? QString() : toTextFromMinute(value);
    if (is(keyType, {"磁気カード3"}))
        return value < 0 ? QString() : QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
    if (is(keyType, {"食券フォーマット"}))
        return value < 0 ? QString() : toTextFromBentoTichet(value);
    // Here -1 alone means unset; other negative numbers are printed as they stand.
    return value == -1 ? QString() : n;
}

QString KeypadText::suppressZero(const QString& edit)
{
    QString s = edit;
    const int n = s.size();
    // A lone "0" stays visible, and the third character is blanked once a fourth has followed it.
    // Blanks replace the zeros instead of removing them, because insertDelimiter cuts by position:
    // "0105" becomes " 1 5" and then " 1～ 5".
    if (n > 1 && s.at(0) == QLatin1Char('0'))
        s[0] = QLatin1Char(' ');
    if (n > 3 && s.at(2) == QLatin1Char('0'))
        s[2] = QLatin1Char(' ');
    return s;
}

// Cuts by character position, so each part must be typed at full width, leading zeros included.
// The unset markers must be handled by the caller: "-1" as a time would come out as "-1:".
QString KeypadText::insertDelimiter(const QString& keyType, const QString& s, QString* second)
{
    const int n = s.size();
    if (is(keyType, {"磁気カード1"}))
        return n >= 2 ? s.left(2) + L("～") + s.mid(2) : s;
    if (is(keyType, {"時刻", "時刻NULL", "時刻設定", "勤務時刻", "勤務時刻2"}))
        return n >= 2 ? s.left(2) + QLatin1Char(':') + s.mid(2) : s;
    if (is(keyType, {"時刻帯"})) {
        // Longest input first, as each shorter test would also accept it. "0930" gives "09:30～",
        // "093017" gives "09:30～17:" and "09301745" gives "09:30～17:45".
        if (n >= 6)
            return s.left(2) + QLatin1Char(':') + s.mid(2, 2) + L("～") + s.mid(4, 2)
                + QLatin1Char(':') + s.mid(6);
        if (n >= 4)
            return s.left(2) + QLatin1Char(':') + s.mid(2, 2) + L("～") + s.mid(4);
        if (n >= 2)
            return s.left(2) + QLatin1Char(':') + s.mid(2);
        return s;
    }
    if (is(keyType, {"年月日設定"}))
        return dateText(s);
    if (is(keyType, {"年月日期間"})) {
        if (n >= 8) {
            const QString first = dateText(s.left(8)) + L("～");
            // With exactly eight digits the second date has not begun, so *second is not written.
            // A null pointer is accepted.
            if (n >= 9 && second)
                *second = dateText(s.mid(8));
            return first;
        }
        return dateText(s);
    }
    if (is(keyType, {"アドレス", "アドレス2"})) {
        const QString a = QString::number(num(s.left(3)));
        const QString b = QString::number(num(s.mid(3, 3)));
        const QString c = QString::number(num(s.mid(6, 3)));
        const QString d = QString::number(num(s.mid(9)));
        if (n >= 10)
            return QStringLiteral("%1.%2.%3.%4").arg(a, b, c, d);
        if (n == 9)
            return QStringLiteral("%1.%2.%3.").arg(a, b, c);
        if (n >= 7)
            return QStringLiteral("%1.%2.%3").arg(a, b, c);
        if (n == 6)
            return QStringLiteral("%1.%2.").arg(a, b);
        if (n >= 4)
            return QStringLiteral("%1.%2").arg(a, b);
        if (n == 3)
            return QStringLiteral("%1.").arg(a);
        if (n >= 1)
            return a;
        return QString();
    }
    return s;
}

QString KeypadText::display(const QString& keyType, const QString& s, QString* second)
{
    if (is(keyType, {"時刻", "時刻帯", "時刻設定", "年月日設定", "アドレス", "アドレス2"})) {
        if (s == QLatin1String("-1"))
            return QStringLiteral("--:--");
        if (s == QLatin1String("-1-1"))
            return L("--:--～--:--");
        if (s == QLatin1String("-1-1-1-1"))
            return QStringLiteral("---.---.---.---");
        return insertDelimiter(keyType, s, second);
    }
    if (is(keyType, {"時刻NULL"}))
        return s == QLatin1String("-1") ? L("なし") : insertDelimiter(keyType, s, second);
    if (is(keyType, {"年月日期間"})) {
        // The unset band fills both lines, the first ending in the band sign as a typed one does.
        if (s == QLatin1String("-1-1")) {
            if (second)
                *second = QStringLiteral("----.--.--");
            return L("----.--.--～");
        }
        return insertDelimiter(keyType, s, second);
    }
    if (is(keyType, {"勤務時刻", "勤務時刻2"}))
        return s == QLatin1String("-1") ? QString() : insertDelimiter(keyType, s, second);
    // The unit is added to the raw edit string, so it stays in place while nothing is typed and
    // leading zeros remain visible.
    if (is(keyType, {"秒", "秒三桁"}))
        return s + L(" 秒");
    if (is(keyType, {"分"}))
        return s + L(" 分");
    if (is(keyType, {"時"}))
        return s + L(" 時");
    if (is(keyType, {"日"}))
        return s + L(" 日");
    if (is(keyType, {"日前まで"}))
        return s + L(" 日前まで");
    // Every password key type, the six-digit one included, is masked.
    if (isPassword(keyType))
        return masked(s);
    // An unset port reads as the lists show it, never as its marker.
    if (is(keyType, {"ポート番号"}))
        return s == QLatin1String("-1") ? L("未設定") : s;
    // Shown digit by digit as typed, whereas toText pads a stored ID to nine digits.
    if (is(keyType, {"ID"}))
        return s;
    // Must come before the prefix test below, which would match this name too and return the range
    // without its separator.
    if (is(keyType, {"磁気カード1"}))
        return s == QLatin1String("-1") ? QString()
                                        : insertDelimiter(keyType, suppressZero(s), second);
    if (keyType.startsWith(L("磁気カード")))
        return s == QLatin1String("-1") ? QString() : s;
    if (is(keyType, {"時計画面"}))
        return toText(keyType, num(s) - 1, false);
    // An empty string would convert to 0 and show the name of choice 0 as though it had been
    // picked.
    if (s.isEmpty())
        return QString();
    // The remaining key types are shown by their word or number: "1" typed for "音量" reads "小".
    return toText(keyType, num(s), false);
}
