#pragma once

#include <QList>
#include <QString>

// The magnetic card layout page's rules apart from its screen: the twelve
// cells (four rows by the patterns 0 to 2), the settings behind them, where
// they and their keypad stand, what they show, and the checks of an entry.
class MagLayoutRules
{
public:
    static constexpr int Rows = 4;
    static constexpr int Patterns = 3;

    struct MagItem {
        QString key; // "00_1", "01_0", "02_2", ...
        QString text; // what the cell shows
        QString name; // the setting; row "00" keeps "%2" open for 開始 / 終了
        QString keyType;
        QList<int> values;
        int min = 0;
        int max = 0;
        short x = 0;
        short y = 0;
        short keypadX = 0;
        short keypadY = 0;
    };

    static QString rowId(int row) { return QStringLiteral("0%1").arg(row); }
    static QString rowTitle(int row);
    static QString cellKey(int row, int pattern);
    // Row and pattern of a cell key; false for anything else.
    static bool parseKey(const QString& key, int* row, int* pattern);
    static QString settingName(int row, int pattern);
    static QString startName(const QString& name);
    static QString endName(const QString& name);
    static QString keyTypeOf(int row);
    static short cellX(int pattern) { return short(315 + 135 * pattern); }
    static short rowY(int row) { return short(119 + 45 * row); }
    static short keypadX(int pattern);
    static short keypadY() { return 21; }
    static QString reportImage(int row);

    // The cell's text for its values.
    static QString displayText(const QString& keyType, const QList<int>& values);
    // A cell as the debug log shows it: security numbers never appear.
    static QString logText(const MagItem& item);

    enum Check {
        Accepted,
        TooShort, // "入力が不足しています。"
        OutOfRange, // "入力可能範囲は%1～%2です。"
        Overlong, // "読取幅は3-9桁です。"
    };
    // The checks of an entry, in order. One unset position of an ID pair is
    // too short; both unset (-1, -1) are refused by the width.
    static Check check(const QString& keyType, const QList<int>& values, bool minimumOrMore,
        int min, int max);
    static bool isOutOfRange(const QList<int>& values, int min, int max);
    static bool isOverlong(const QString& keyType, const QList<int>& values);
};
