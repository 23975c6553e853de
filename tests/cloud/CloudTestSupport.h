#pragma once

#include "CloudPrinters.h"
#include "FakeAttendance.h"
#include "HttpClient.h"
#include "LogCapture.h"
#include "SettingRows.h"
#include "TestRoot.h"

#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>
#include <optional>

// An HTTP client with a record of every `finish` it emits.
class Probe
{
public:
    static constexpr int NoFinish = INT_MIN;

    Probe()
        : spy(&client, &HttpClient::finish)
    {
    }

    // Starts a request and waits for the next `finish`; its ret, or NoFinish.
    int request(int method, const QString& url, const QList<QString>& headers = {},
        const QString& body = QString(), int waitMs = 20000)
    {
        const int before = spy.size();
        started = client.httpRequest(HttpClient::MethodNum(method), url, headers, body);
        (void)QTest::qWaitFor([&] { return spy.size() > before; }, waitMs);
        if (spy.size() <= before)
            return NoFinish;
        return spy.at(before).at(0).toInt();
    }
    int finishes() const { return spy.size(); }
    QByteArray data() { return *client.getRecvData(); }

    HttpClient client;
    QSignalSpy spy;
    int started = 0;
};

// The proxy rows of the settings: use, authentication, address, port.
inline void setProxyRows(int use, int auth, const QList<int>& octets, int port)
{
    setSettingRow(QStringLiteral("プロキシ設定"), use);
    setSettingRow(QStringLiteral("プロキシ認証"), auth);
    for (int i = 0; i < 4; ++i)
        setSettingRow(QStringLiteral("プロキシアドレス%1").arg(i), octets.value(i, -1));
    setSettingRow(QStringLiteral("プロキシポート番号"), port);
}

inline QString replyFilePath()
{
    return HttpClient::tempFilePath();
}

inline QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes the fake serves at /files/<name>?size=N: byte i is i % 251.
inline QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A fresh platform root with a fake attendance service in it, and HTTP
// clients that give up after a short time without progress.
class CloudTest : public ::testing::Test
{
protected:
    static constexpr int ShortTimeoutMs = 500;

    void SetUp() override
    {
        resetBounds();
        startFake(FakeAttendance::Options());
    }
    void TearDown() override { resetBounds(); }

    static void resetBounds()
    {
        HttpClient::setDefaultNoProgressMs(HttpClient::DefaultNoProgressMs);
        HttpClient::setDefaultOverallMs(0, 0);
        HttpClient::setDefaultReplyLimits(0, 0);
    }

    void startFake(const FakeAttendance::Options& options)
    {
        fake.reset();
        root.emplace();
        fake.emplace(root->path(QStringLiteral("/sim/attendance")), options);
        ASSERT_TRUE(fake->isReady()) << "the fake attendance services did not start";
    }

    // Each case of a table starts from an unscripted fake with an empty log
    // and no reply file.
    void freshCase()
    {
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->clearLog());
        QFile::remove(replyFilePath());
    }

    // A quick request that proves the client still answers exactly once.
    QString quickUrl() const
    {
        return fake->url(QStringLiteral("http"), QStringLiteral("/files/quick?size=3"));
    }

    std::optional<TestRoot> root;
    std::optional<FakeAttendance> fake;
};
