/*
 * Answers single questions about a detail page from its page number, item id or title, keeping no
 * state.
 */
#include "AdminDetailRules.h"

#include "KeypadText.h"

#include <cstdlib>

bool AdminDetailRules::restartsWebServer(int page, const QString& itemId)
{
    return page == 51 && itemId == QLatin1String("08");
}

bool AdminDetailRules::isDayChangeRange(int page, const QString& itemId)
{
    return page == 51 && itemId == QLatin1String("06");
}

bool AdminDetailRules::rangeFits(int range, int shukkinHigawari, int taikinHigawari)
{
    // Day changes at 300 and 420 minutes need a range of at least 120, whichever of the two is
    // later.
    return range >= std::abs(shukkinHigawari - taikinHigawari);
}

QString AdminDetailRules::keyTypeFor(const QString& title, const QString& manualKeyType)
{
    // A manual type that already counts as a password is kept.
    if (title == QStringLiteral("管理者パスワード") && !KeypadText::isPassword(manualKeyType))
        return QStringLiteral("パスワード");
    return manualKeyType;
}
