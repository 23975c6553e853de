/*
 * Turns stored proxy values into a mode, button states and placed texts, without keeping any
 * state. Mode 0, 1 or 2 from modeOf() is what modeText() and changeEnabled() expect. The text
 * functions give each row a fixed height and put 未設定 in place of a missing value.
 */
#include "ProxyRules.h"

namespace
{

const QString kUnset = QStringLiteral("未設定");

// A value row's text at (245, y): longer texts smaller and 4 px lower.
ProxyRules::Text longText(const QString& shown, int length, int y)
{
    ProxyRules::Text t;
    t.x = 245;
    if (shown.isEmpty()) {
        t.text = kUnset;
        t.y = y;
        return t;
    }
    t.text = length >= 40 ? shown.left(40) + QStringLiteral("...") : shown;
    // Size and height change together above 20 characters: a user id of 25 is drawn at 12 px and y
    // 234, one of 20 at 20 px and y 230.
    t.y = length > 20 ? y + 4 : y;
    t.px = length > 20 ? 12 : 20;
    return t;
}

} // namespace

int ProxyRules::modeOf(int proxySetting, int proxyAuth)
{
    // Tested first, so authentication gives mode 2 even when the proxy switch is 0.
    if (proxyAuth > 0)
        return 2;
    return proxySetting != 0 ? 1 : 0;
}

QString ProxyRules::modeText(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("有効");
    case 2:
        return QStringLiteral("有効＋認証");
    default:
        return QStringLiteral("無効");
    }
}

bool ProxyRules::changeEnabled(int mode, Row row)
{
    if (row == Address || row == Port)
        return mode == 1 || mode == 2;
    return mode == 2;
}

bool ProxyRules::inRange(const QList<int>& values, int min, int max)
{
    for (int v : values)
        if (v != -1 && (v < min || v > max))
            return false;
    return true;
}

ProxyRules::Text ProxyRules::addressText(const QList<int>& o)
{
    Text t;
    t.x = 245;
    t.y = 140;
    // Fewer than four octets count as unset, which also keeps the at() calls below within the
    // list.
    bool unset = o.size() < 4;
    for (int v : o)
        unset = unset || v < 0;
    t.text = unset
        ? kUnset
        : QStringLiteral("%1.%2.%3.%4").arg(o.at(0)).arg(o.at(1)).arg(o.at(2)).arg(o.at(3));
    return t;
}

ProxyRules::Text ProxyRules::portText(int port)
{
    Text t;
    t.x = 245;
    t.y = 185;
    t.text = port < 0 ? kUnset : QString::number(port);
    return t;
}

ProxyRules::Text ProxyRules::userIdText(const QString& id)
{
    return longText(id, id.size(), 230);
}

ProxyRules::Text ProxyRules::passwordText(const QString& password)
{
    // An empty password gives no asterisks and so reads 未設定.
    return longText(QString(password.size(), QLatin1Char('*')), password.size(), 275);
}
