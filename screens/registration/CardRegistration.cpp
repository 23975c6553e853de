/*
 * Makes the card registration screen's decisions without keeping any state; apart from sendTime,
 * which reads the clock, each function here works from its arguments alone. A card read has to get
 * past readGate. A service result code goes through isAccepted, and errorLines turns a refused one
 * into the text of the error box.
 */
#include "CardRegistration.h"

#include "HxClock.h"
#include "ScreenText.h"

#include <QDateTime>

bool CardRegistration::isRegistered(const QString& cardId)
{
    return !ScreenText::isNoCard(cardId);
}

CardRegistration::Read CardRegistration::readGate(bool drawing, bool armed, bool awaitingService)
{
    // While a registration is with the service, the pending card and the
    // selected employee belong to it: nothing may replace them.
    if (awaitingService)
        return Ignored;
    // Tested before armed, so a read during drawing counts as Dropped even when no box asks for a
    // card.
    if (drawing)
        return Dropped;
    if (!armed)
        return Ignored;
    return Taken;
}

QString CardRegistration::ownerName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("不明") : name;
}

QString CardRegistration::authorityName(int cardAuth)
{
    return cardAuth == 1 ? QStringLiteral("データ入力カード") : QStringLiteral("マスターカード");
}

QStringList CardRegistration::errorLines(const QString& code)
{
    const QString failed = QStringLiteral("通信に失敗しました。");
    const QString known = QStringLiteral("登録済みのカードです。");
    if (code == QLatin1String("-10"))
        return {failed, QStringLiteral("機器登録されていません。"), QString()};
    if (code == QLatin1String("-11"))
        return {failed, QStringLiteral("機器が利用可能な状態"), QStringLiteral("ではありません。")};
    if (code == QLatin1String("-20"))
        return {failed, QStringLiteral("トークンが不正です。"), QString()};
    if (code == QLatin1String("-60") || code == QLatin1String("-10004"))
        return {known, QString(), QString()};
    if (code == QLatin1String("-61"))
        return {QStringLiteral("サーバーの登録時刻が現時刻より"), QStringLiteral("新しいカードです。"),
            QStringLiteral("時計設定を見直してください。")};
    return {failed, QStringLiteral("設定および接続を確認して"), QStringLiteral("ください。")};
}

bool CardRegistration::isAccepted(const QString& code)
{
    bool ok = false;
    // toInt returns 0 for text it cannot parse, so without ok an empty or garbled code would pass
    // as accepted. "0" and " 0 " are accepted, "-10" is not.
    return code.trimmed().toInt(&ok) == 0 && ok;
}

QString CardRegistration::sendTime()
{
    return HxClock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
}
