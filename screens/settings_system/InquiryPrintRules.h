#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The rules of the inquiry and print settings and their editor, apart from
// the screens: the entries per operating mode, the print entries greyed
// while their inquiry is off, and the two day counts that bound each other.
class InquiryPrintRules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    // Basic and Cloud mode: fourteen entries; Velto mode: nine, with the
    // stamp inquiries in place of the work inquiries and no day counts.
    static QList<MenuItem> itemsForBasic();
    static QList<MenuItem> itemsForVelto();
    static QList<MenuItem> itemsFor(int mode);
    static QString title(const QString& id);
    // The inquiry whose switch enables a print entry; empty for the others.
    static QString switchOf(const QString& id);
    // The seven inquiry switches a list reads.
    static QStringList switches();
    // A switch is on only at exactly 1.
    static bool switchOn(int value);

    enum CrossCheck { NoCrossCheck, InquiryDays, CorrectionRange };
    static CrossCheck crossCheckOf(const QString& id);
    // The setting the entry is compared with.
    static QString otherOf(const QString& id);
    // The message when the entered count breaks the other stored one, empty
    // when it keeps to it: the inquiry days may not go below the correction
    // range, the correction range not above the inquiry days.
    static QString crossCheckMessage(const QString& id, int entered, int other);
};
