/*
 * Drives the screen from a single page mode number, which holds both the operation (its multiple
 * of three) and the phase (the remainder). A title gives the start mode through startModeOf; the
 * other lookups take any of the three phases and reduce it to the operation with find. The texts
 * depend on the phase and on the counts, blink step and result code in State.
 */
#include "TsushinShosai2Rules.h"

#include "CloudResultText.h"

namespace
{

struct Operation {
    int start;
    const char* button;
    const char* cloudPicture;
    const char* veltoPicture;
    bool cloud;
    bool velto;
};

// Both picture columns are filled even where just one service offers the operation, so pictureOf
// has a name for either mode. The two flags alone decide the offer.
const Operation kOperations[] = {
    {TsushinShosai2Rules::CheckServer, "Check", "背景_接続確認_クラウド", "背景_接続確認_ヴェルト",
        true, true},
    {TsushinShosai2Rules::UpdateData, "D_Update", "背景_更新データ受信_ヴェルト",
        "背景_更新データ受信_ヴェルト", false, true},
    {TsushinShosai2Rules::SendUnsent, "D_Send", "背景_未送信打刻送信_クラウド",
        "背景_未送信打刻送信_ヴェルト", true, true},
    {TsushinShosai2Rules::SendAll, "DA_Send", "背景_全打刻送信_クラウド",
        "背景_全打刻送信_クラウド", true, false},
    {TsushinShosai2Rules::TimeSync, "T_Sync", "背景_時刻同期_クラウドヴェルト",
        "背景_時刻同期_クラウドヴェルト", true, true},
    {TsushinShosai2Rules::SendPeriod, "DP_Send", "背景_指定期間打刻送信_ヴェルト",
        "背景_指定期間打刻送信_ヴェルト", false, true},
};

// Page mode 7 reduces to 7 - 1 = 6 and finds SendUnsent. Negative modes reduce to -1 and modes
// from 18 up match no row, so both give null, which callers must test.
const Operation* find(int pageMode)
{
    const int start = TsushinShosai2Rules::operationOf(pageMode);
    for (const Operation& o : kOperations)
        if (o.start == start)
            return &o;
    return nullptr;
}

} // namespace

int TsushinShosai2Rules::startModeOf(const QString& title)
{
    // The two services name their connection check differently, but both titles run the same
    // operation.
    if (title == QStringLiteral("センター接続確認") || title == QStringLiteral("ヴェルト接続確認"))
        return CheckServer;
    if (title == QStringLiteral("更新データ受信"))
        return UpdateData;
    if (title == QStringLiteral("未送信打刻送信"))
        return SendUnsent;
    if (title == QStringLiteral("全打刻送信"))
        return SendAll;
    if (title == QStringLiteral("時刻同期"))
        return TimeSync;
    if (title == QStringLiteral("指定期間打刻送信"))
        return SendPeriod;
    return NoOperation;
}

QString TsushinShosai2Rules::buttonOf(int pageMode)
{
    const Operation* o = find(pageMode);
    return o ? QString::fromLatin1(o->button) : QString();
}

QString TsushinShosai2Rules::pictureOf(int pageMode, int xmode)
{
    const Operation* o = find(pageMode);
    if (!o)
        return QString();
    // Any mode other than 2 gets the cloud picture.
    return QStringLiteral("../Parts/通信CloudVelto/%1.png")
        .arg(QString::fromUtf8(xmode == 2 ? o->veltoPicture : o->cloudPicture));
}

bool TsushinShosai2Rules::offeredIn(int pageMode, int xmode)
{
    const Operation* o = find(pageMode);
    return o && ((xmode == 1 && o->cloud) || (xmode == 2 && o->velto));
}

QStringList TsushinShosai2Rules::lines(int pageMode, const State& s)
{
    const QStringList none{QString(), QString(), QString(), QString()};
    // The tests go from particular to general, and their order matters: the send starts and both
    // time sync phases have texts of their own and must come before the running and result rules.
    if (pageMode == SendUnsent)
        return {QStringLiteral("未送信%1件").arg(s.unsent), QString(), QString(), QString()};
    if (pageMode == SendAll)
        return {QStringLiteral("全打刻%1件").arg(s.all), QString(), QString(), QString()};
    // Mode 13 also counts as running, so after the isRunning test it would show 通信中 in front of
    // its dots.
    if (pageMode == TimeSync + 1)
        return {QString(s.blink + 1, QChar(0x30FB)), QString(), QString(), QString()};
    if (pageMode == TimeSync + 2)
        return {s.syncResult, QString(), QString(), QString()};
    // One dot is added to the blink step, so step 0 still shows a dot and step 2 shows three.
    if (isRunning(pageMode))
        return {QStringLiteral("通信中") + QString(s.blink + 1, QChar(0x30FB)), QString(),
            QString(), QString()};
    if (!isResult(pageMode))
        return none;
    // Success is exactly the text "0". An empty code is therefore worded by CloudResultText like
    // any other code.
    if (s.resultCode != QLatin1String("0"))
        return CloudResultText::lines(s.resultCode);
    if (pageMode == CheckServer + 2)
        return {QStringLiteral("完了"), QStringLiteral("接続に成功しました"), QString(), QString()};
    if (pageMode == UpdateData + 2)
        return {QStringLiteral("完了"), QStringLiteral("最新の状態です"), QString(), QString()};
    // The three send operations end here, in modes 8, 11 and 17, with the number of stamps sent.
    return {QStringLiteral("完了"), QStringLiteral("%1件の送信に").arg(s.sentCount),
        QStringLiteral("成功しました"), QString()};
}

QString TsushinShosai2Rules::codeText(int value)
{
    // Six is a minimum width: 42 becomes "000042", while a seven-digit value keeps all its digits.
    return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
}
