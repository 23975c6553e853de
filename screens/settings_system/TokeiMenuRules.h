#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the clock-screen menu editor, apart from its screen: the
// candidate buttons per operating mode and the switches that grey them, the
// limits of the choice, the preview column built from the stored order and
// the choice, its moves, and the seven stored slots.
//
// Buttons are ids "00" to "09" (stored as 0 to 9): "00" 打刻履歴, which
// takes its own slot and the four after it, "01" the menu button, always in
// the preview and always last.
class TokeiMenuRules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    static constexpr int SlotCount = 7;
    static constexpr int LogSlots = 5;
    static const QString Menu; // "01"
    static const QString Log; // "00"

    static QString title(const QString& id, int mode);
    // The candidates on the left, in their order: お弁当 in Basic mode, 通信
    // in the others, at (245, 141).
    static QList<MenuItem> candidates(int mode);
    // The inquiry switch that enables a candidate (on above 0), empty for
    // the candidates that are always offered.
    static QString switchOf(const QString& id, int mode);
    static bool switchOn(int value);

    // The stored slots' buttons in slot order (values outside 0 to 9 skipped).
    static QStringList idsOfSlots(const QList<int>& slotValues);

    // A tap on a candidate: unchosen when chosen; else chosen unless the
    // limit is reached: six besides the menu button, or with 打刻履歴 only
    // one other.
    enum Choice { Unchosen, Chosen, Refused };
    // Which limit applied, for the log.
    enum Limit { NoLimit, OneBesideTheLog, LogAmongFew, SixAndTheMenu };
    static Choice choose(QStringList* selected, const QString& id, Limit* limit = nullptr);

    // The preview: the stored order while the choice is the stored one, else
    // the order of choosing; the menu button last.
    static bool sameChoice(const QStringList& saved, const QStringList& selected);
    static QStringList preview(const QStringList& saved, const QStringList& selected);

    // Moves of the marked button; false (nothing changed) when refused.
    static bool moveUp(QStringList* sorted, const QString& mark);
    static bool moveDown(QStringList* sorted, const QString& mark);
    static bool remove(QStringList* sorted, const QString& mark);
    // The choice after a move: the preview without the menu button.
    static QStringList choiceOf(const QStringList& sorted);

    // The seven slots of a preview (-1 empty); `fits` is false unless every
    // button finds a slot and the menu button comes last, so that the clock
    // screen, which reads up to the menu button, shows them all.
    static QList<int> slotsOf(const QStringList& sorted, bool* fits = nullptr);

    // Where the preview column draws each button, top to bottom.
    struct Place {
        QString id;
        int y;
        bool log; // the 打刻履歴 box, 146 x 202; else a 146 x 29 button
    };
    static constexpr int PreviewX = 530;
    static QList<Place> previewPlaces(const QStringList& sorted);
};
