/*
 * Turns the gathered values into positioned rows of label and text, without reading anything
 * itself. The mode decides both the application name and whether a key row is added. Rows stand in
 * two columns, x 100 and 400, with a step of 65.
 */
#include "SystemInfoRules.h"

QString SystemInfoRules::applicationName(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("ハルバーンX クラウド");
    case 2:
        return QStringLiteral("ハルバーンX ヴェルト");
    default:
        return QStringLiteral("ハルバーンX");
    }
}

QString SystemInfoRules::maskedKey(const QString& key)
{
    // A key of 12 characters gives 8 stars and its last four; an empty key gives an empty text.
    const int shown = qMin(4, key.size());
    return QString(key.size() - shown, QLatin1Char('*')) + key.right(shown);
}

QList<SystemInfoRules::Row> SystemInfoRules::rows(const Sources& s)
{
    QList<Row> out = {
        {QStringLiteral("アプリケーション"), applicationName(s.mode), 100, 100},
        {QStringLiteral("バージョン"), s.version, 100, 165},
        {QStringLiteral("シリアルNo."), s.serial, 100, 230},
        {QStringLiteral("MACアドレス(有線)"), s.ethMac, 100, 295},
        {QStringLiteral("MACアドレス(無線)"), s.wlanMac, 100, 360},
        {QStringLiteral("非接触カードリーダー"), s.readerVersion, 400, 100},
        {QStringLiteral("指静脈ユニット"),
            s.fingerUnit ? QStringLiteral("接続") : QStringLiteral("未接続"), 400, 165},
        {QStringLiteral("WiFiモジュール"), s.wifiVersion, 400, 230},
    };
    // In other modes the client key is not touched at all. The row takes the next free place in
    // the right column, 230 + 65 = 295.
    if (s.mode == 1 || s.mode == 2)
        out.append(
            {s.mode == 1 ? QStringLiteral("クラウドキー") : QStringLiteral("クライアントキー"),
                maskedKey(s.clientKey), 400, 295});
    return out;
}
