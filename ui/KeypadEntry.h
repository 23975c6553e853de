#pragma once

#include <QList>
#include <QString>

// The value a keypad is editing, apart from its drawing: the integer values,
// the edit string built from them, the checks of every typed key and the
// conversion back. Chosen by the key type, as the keypad is.
//
// "-1" inside the edit string stands for an unset value ("-1-1" an unset band,
// "-1-1-1-1" an unset address); "-2" as the whole edit string of a password
// key type shows the error text. A refused key plays the touch error sound.
//
// Nothing typed into a password or ID key type is ever written to a log line.
class KeypadEntry
{
public:
    KeypadEntry() = default;
    virtual ~KeypadEntry() = default;

    // Written by the password screens to show a wrong entry and to restore it.
    QString value; // the edit string being entered
    QString origin; // the edit string as built when the value was last set
    bool changed = false; // editing began since the value was last set

    void setKeyType(const QString& keyType);
    QString getKeyType() const { return keyType; }
    int getMinLength() const { return minLength; }
    int getMaxLength() const { return maxLength; }

    void setOriginalValue(int v);
    void setOriginalValues(QList<int> list);

    // Keys: a digit or a choice ("0" to "9"), the fill key ("F"), the clear key ("C").
    void calcValue(const QString& key);
    void calcFree();
    void calcClear();

    // The owner refused the entry (too short, out of range, a wrong code): a
    // masked entry starts again empty, since what stayed behind the mask
    // cannot be seen and the next digits would join it. A visible entry stays
    // for the user to mend.
    void entryRefused();

    bool isMinimumOrMore() const;
    bool isValidDate() const;
    QList<int> getValues();

    // The hours the work-time key type "勤務時刻" takes, 47 unless widened by
    // a screen whose records reach further (the inquiry correction takes 52).
    void setWorkHoursLimit(int hours) { workHoursLimit = hours; }
    int getWorkHoursLimit() const { return workHoursLimit; }

    // Whether values break the bounds of their setting row: any value below
    // min or above max; a date ("年月日設定") unless it is a valid calendar
    // date with its year within the bounds.
    static bool isOutOfRange(const QString& keyType, const QList<int>& values, int min, int max);

    // Key types whose typed keys never reach a log line.
    static bool isSecret(const QString& keyType);
    // minLength and maxLength of a key type.
    static void lengthsOf(const QString& keyType, int* minLength, int* maxLength);
    // The edit string of values for a key type.
    static QString valueString(const QString& keyType, const QList<int>& values);

protected:
    QString keyType;
    QList<int> values{-1};
    int minLength = 1;
    int maxLength = 1;

    QString getValueString() const { return valueString(keyType, values); }
    void appendValue(QString* text, const QString& key);
    void appendNG(QString* text, const QString& restore);
    void removeLastChar(QString* text);
    bool secret() const { return isSecret(keyType); }
    // The keypad makes the values list hold as many entries as its key type reads.
    void ensureValues();
    int valueCount() const;

private:
    int workHoursLimit = 47;
    int hoursLimit() const;
    static int currentYear();
};
