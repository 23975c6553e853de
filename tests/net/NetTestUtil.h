#pragma once

#include "ModeGuard.h"
#include "NetworkCredentials.h"
#include "QtPrinters.h"
#include "SettingRows.h"
#include "XSystem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace net_test
{

// The setting rows a case needs, laid with setOnlySettingRows: the table is
// emptied first, so a name left out is a missing row.
using Rows = SettingRowList;

// The four rows of an address setting: the name with the digits 0 to 3.
inline Rows address(const QString& name, int a, int b, int c, int d)
{
    return {{name + "0", a}, {name + "1", b}, {name + "2", c}, {name + "3", d}};
}

// Credentials as the store would hand them; a missing optional is a missing row.
struct Wifi {
    QString ssid, password, security;
};
struct ProxyAuth {
    QString id, password;
};

class FakeCredentials : public NetworkCredentials
{
public:
    FakeCredentials(
        std::optional<Wifi> wifi = std::nullopt, std::optional<ProxyAuth> proxy = std::nullopt)
        : m_wifi(std::move(wifi))
        , m_proxy(std::move(proxy))
    {
        install(this);
    }
    ~FakeCredentials() override { install(nullptr); }

    bool getWifi(const QString& jname, QString* ssid, QString* password, QString* security) override
    {
        if (!m_wifi || jname != QStringLiteral("無線LAN設定"))
            return false;
        *ssid = m_wifi->ssid;
        *password = m_wifi->password;
        *security = m_wifi->security;
        return true;
    }
    bool getAuth(const QString& jname, QString* id, QString* password) override
    {
        if (!m_proxy || jname != QStringLiteral("プロキシ認証"))
            return false;
        *id = m_proxy->id;
        *password = m_proxy->password;
        return true;
    }

private:
    std::optional<Wifi> m_wifi;
    std::optional<ProxyAuth> m_proxy;
};

// Stand-ins started in the background finish on their own time.
template <typename Pred> bool eventually(Pred pred)
{
    return QTest::qWaitFor(pred, 10000);
}

} // namespace net_test
