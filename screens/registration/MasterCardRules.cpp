/*
 * Decides what may be done with a card that was read for an administrator card list, and words the
 * answer. The menu item gives the authority, readOutcome weighs it against what is known of the
 * card, and refusalText explains the outcomes that stop there.
 */
#include "MasterCardRules.h"

#include "CardRegistration.h"

int MasterCardRules::authorityOf(const QString& itemId)
{
    if (itemId == QLatin1String("00"))
        return 2;
    if (itemId == QLatin1String("01"))
        return 1;
    return 0;
}

MasterCardRules::Read MasterCardRules::readOutcome(
    int authority, int count, bool found, int cardAuth, bool employeeCard)
{
    // An employee's card registered here would also open the administrator's
    // pages and corrections for whoever stamps with it.
    if (!found && employeeCard)
        return EmployeeCard;
    if (!found) {
        // A count that cannot be read says nothing about the limit.
        if (count < 0)
            return Unknown;
        // The limit counts only for a new card; one already in the list can still be offered for
        // deletion when the list is full.
        return count >= Slots ? Full : Offer;
    }
    return cardAuth == authority ? OfferDelete : OtherKind;
}

QString MasterCardRules::refusalText(Read read, int cardAuth, const QString& owner)
{
    switch (read) {
    case EmployeeCard:
        return QStringLiteral("すでに%1として登録されています。").arg(CardRegistration::ownerName(owner));
    case Full:
        return QStringLiteral("これ以上登録できません。");
    case Unknown:
        return QStringLiteral("保存できませんでした。");
    case OtherKind:
        if (cardAuth == 1)
            return QStringLiteral("すでにデータ入力カードとして登録されています。");
        if (cardAuth == 2)
            return QStringLiteral("すでにマスターカードとして登録されています。");
        // A card with an authority other than 1 or 2 has no kind to name, so it gets the general
        // failure text.
        return QStringLiteral("保存できませんでした。");
    case Offer:
    case OfferDelete:
        break;
    }
    // The two offers are not refusals and have an empty text.
    return QString();
}

QString MasterCardRules::deleteAllText(int authority)
{
    // Any authority but 1 gets the master card wording, including the 0 authorityOf returns for an
    // unknown item.
    return authority == 1 ? QStringLiteral("すべてのデータ入力カードを削除します")
                          : QStringLiteral("すべてのマスターカードを削除します");
}

QString MasterCardRules::countText(int count)
{
    return QStringLiteral("%1枚のカードが登録されています。").arg(count);
}
