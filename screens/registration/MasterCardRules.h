#pragma once

#include <QString>

// The master and data-entry card page's rules apart from its screen: the
// kind a menu item names, the limit of nine cards, what a card held to the
// reader leads to, and the texts of its boxes.
class MasterCardRules
{
public:
    static constexpr int Slots = 9;

    // 2 (master cards) for "00", 1 (data-entry cards) for "01", 0 else.
    static int authorityOf(const QString& itemId);

    // Where slot n (1 to 9) stands.
    static int slotX(int n) { return 288 + 33 * (n - 1); }
    static constexpr int SlotY = 133;

    // What a card read leads to on the page of `authority`, given the cards
    // of the kind registered now (`count`, -1 when it cannot be read), the
    // card's own registration (`found`, with `cardAuth`) and whether it is an
    // employee's card.
    enum Read {
        Offer, // unregistered: confirm its registration
        Full, // unregistered, and nine are registered
        Unknown, // unregistered, and the count cannot be read: nothing is stored
        OfferDelete, // a card of this kind: confirm its deletion
        OtherKind, // a card of the other kind
        EmployeeCard, // an employee's card: it would stamp with authority
    };
    static Read readOutcome(int authority, int count, bool found, int cardAuth, bool employeeCard);

    // The error line of a card of the other kind or another refusal; an
    // employee's card is named by its owner ("不明" without a name).
    static QString refusalText(Read read, int cardAuth, const QString& owner = QString());

    // The delete-all box's first line.
    static QString deleteAllText(int authority);

    static QString countText(int count);
};
