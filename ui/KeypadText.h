#pragma once

#include <QString>

#include <initializer_list>

// The words of the keypads: a stored setting value as list screens show it,
// and an edit string as the keypad shows it while it is typed. Both are chosen
// by the key type; neither needs a keypad object.
//
// Password key types (those beginning with "パスワード") are never shown in
// clear: a stored password reads as asterisks and an edit string as one
// asterisk a digit.
class KeypadText
{
public:
    static QString toText(const QString& keyType, int value, bool clampNegative);
    static QString toTextFromMinute(int minutes);
    static QString toTextFromTokeiGamen(int design);
    static QString toTextFromVolume(int level);
    static QString toTextFromSpeaker(int output);
    static QString toTextFromWorkType(int type);
    static QString toTextFromBentoTichet(int format);

    // The edit string as the value display shows it; a second line, when the
    // key type has one, goes to *second (left alone otherwise).
    static QString display(const QString& keyType, const QString& edit, QString* second);

    // Separators of times, bands, dates and addresses.
    static QString insertDelimiter(const QString& keyType, const QString& edit, QString* second);
    // Leading zeros of a magnetic-card range shown as blanks.
    static QString suppressZero(const QString& edit);

    static bool isPassword(const QString& keyType);
    // Whether the key type is one of the names.
    static bool isOneOf(const QString& keyType, std::initializer_list<const char*> names);

    // The two messages of a refused entry: too short, and out of the setting
    // row's bounds (shown by the key type; a negative minimum as 0, the date
    // bounds' years as whole dates).
    static QString shortMessage();
    static QString rangeMessage(const QString& keyType, int min, int max);
};
