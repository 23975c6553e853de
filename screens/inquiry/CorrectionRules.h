#pragma once

#include "DBDakoku.h"
#include "WorkRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The work inquiries' correction rules, apart from the screens: who may open
// the keypad on which cell (each screen its own chain of refusals, in its own
// order), the range a time may take, which stored stamp a save names, and
// the renumbering of the going-out and re-entry kinds after an edit.
class CorrectionRules
{
public:
    // What the chain needs to know about a tapped cell. The two store
    // lookups are asked only when the chain reaches them.
    struct Facts {
        bool masterCard = false; // read on this screen
        bool hasId = true; // the touch named something
        bool isCell = false; // the touch names a cell of the page
        QString cellId;
        QString keyType;
        QDate day; // the date tested: the screen's (daily) or the row's (personal)
        QDate today;
        int correctionRange = 0; // days back that may still be corrected
        int timeItemKind1 = 0;
        int timeItemKind2 = 0;
        int timeItemMaster1 = 0;
        int timeItemMaster2 = 0;
        bool sagyoubetsu = false; // "作業別時間集計"
        bool timeCorrection = false; // "照会画面で時刻修正許可"
        bool timeNeedsMasterCard = false; // "時刻修正の操作制限"
        bool kojinTodokede = false; // "個人別届出"
        bool existsKinku = false;
        bool existsJiyuu = false;
        std::function<bool()> pendingApplication;
        // The unsent stamps; false when they cannot be counted.
        std::function<bool(uint*)> unsentCount;
    };

    enum Outcome {
        Open, // the keypad opens on the cell
        Popup, // refused with a box
        Silent, // refused, nothing shown
        Nothing, // no cell named: nothing at all
    };
    struct Verdict {
        Outcome outcome = Nothing;
        QString message; // the box's line
        QString reason; // the log line; the user never sees it
        bool debugLine = false; // the reason goes to a debug line, not an information line
    };

    static constexpr uint UnsentLimit = 50000;
    static QString refusedText() { return QStringLiteral("修正は許可されていません"); }
    static QString fullText() { return QStringLiteral("打刻データ領域がいっぱいのため追加、修正等はできません。"); }

    static Verdict check(WorkRecords::Twin twin, const Facts& facts);

    // A time item takes up to 99:59, every other time up to 52:59.
    static bool isOutOfRange(int kind, int minutes);
    static QString rangeMessage(int kind);

    // The stored kind a save names: a time item's column kind stands for
    // its panel button's kind.
    static int storedKind(int kind, int timeItemKind1, int timeItemKind2);
    // Of several live stamps at one stamp time: the clock-in, clock-out and
    // applied times take the last stored, all other kinds the first.
    static DBDakoku::PickOrder pickFor(int kind);

    // The numbered kind of a going-out or re-entry column moved down by
    // `shift` empty pairs before it (121 and 22 for the first pair); 0 for
    // any other column.
    static int toKubunForUpdate(const QString& columnKey, int shift);

    // One of the six going-out and re-entry cells of a row, "103_1", "4_1",
    // "103_2", "4_2", "103_3", "4_3" in this order.
    struct PairCell {
        bool present = false; // the records map holds it
        bool filled = false; // it shows a time
        int kind = 0;
        int date = 0; // the business date and stamp time of its stamp
        QString stamptime;
    };
    struct Rewrite {
        int index = 0; // 0 to 5
        int kind = 0; // the new kind
    };
    // Every filled cell gets the numbered kind of its pair, counted without
    // the empty pairs before it.
    static QList<Rewrite> renumber(const QList<PairCell>& six);
    // The same rewrites as the store's kind changes of the cells' stamps.
    static QList<DBDakoku::KubunChange> kindChanges(const QList<PairCell>& six);
    static QString pairColumn(int index);
};
