/*
 * Turns stored values into the texts and yes/no answers the screens use. Values that cannot be
 * read fall back to something showable or to off, and lengths in pixels are converted to columns
 * before TextColumns cuts a text.
 */
#include "ScreenText.h"

#include "DBMaster.h"
#include "DBSetting.h"
#include "DateText.h"
#include "TextColumns.h"

QString ScreenText::weekday(const QDate& date)
{
    return DateText::weekday(date);
}

QString ScreenText::dayText(const QDate& date)
{
    return QStringLiteral("%1 (%2)").arg(date.toString(QStringLiteral("MM-dd")), weekday(date));
}

QString ScreenText::dateTitle(const QDate& date)
{
    return QStringLiteral("%1 (%2)").arg(date.toString(QStringLiteral("yyyy/MM/dd")), weekday(date));
}

QString ScreenText::paddedUserId(const QString& userId)
{
    // A text that is no number reads as 0 and gives nine zeros; more than nine digits are kept
    // whole.
    return QStringLiteral("%1").arg(userId.trimmed().toLongLong(), 9, 10, QLatin1Char('0'));
}

QString ScreenText::displayName(const QString& userId)
{
    bool ok = false;
    const int id = userId.trimmed().toInt(&ok);
    QString name;
    // An id that does not fit an int skips the lookup and is shown padded.
    if (ok && DBMaster::getUserByUserID(id, &name, nullptr, nullptr, nullptr))
        return name;
    return paddedUserId(userId);
}

bool ScreenText::isOn(const QString& settingName)
{
    int value = -1;
    return DBSetting::getSetting(settingName, &value) && value == 1;
}

bool ScreenText::printPermitted(const QString& inquiryName)
{
    return isOn(inquiryName + QStringLiteral("印刷"));
}

bool ScreenText::isNoCard(const QString& cardId)
{
    return cardId.isEmpty() || cardId == QLatin1String("0") || cardId == QLatin1String("CLEAR");
}

bool ScreenText::isNoFinger(const QString& fingerId)
{
    return fingerId.isEmpty() || fingerId == QLatin1String("-1")
        || fingerId == QLatin1String("CLEAR");
}

int ScreenText::columnsIn(int width, int px)
{
    if (width <= 0 || px <= 0)
        return 0;
    // Multiplying first keeps the odd half-width column: 280 px at size 24 gives 560 / 24 = 23
    // columns, while 280 / 24 * 2 would give 22.
    return 2 * width / px;
}

QString ScreenText::fitted(const QString& text, int width, int px)
{
    return TextColumns::left(text, columnsIn(width, px));
}

namespace
{

constexpr int kPlateRight = 780;

} // namespace

QString ScreenText::groupOnPlate(const QString& groupName)
{
    // 250 px at size 22 hold 22 columns, or 11 full-width characters.
    return fitted(groupName, kPlateRight - 530, 22);
}

QString ScreenText::nameOnPlate(const QString& name, int px)
{
    // A centred name grows equally to both sides, so the 140 px right of the centre allow 280 px
    // in all.
    return fitted(name, 2 * (kPlateRight - 640), px);
}
