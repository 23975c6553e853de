// HalvernX and the real GUI server, end to end: a server restarted under a
// running HalvernX shows the page in front again as soon as it listens, with
// its touch areas; and texts of a megabyte from the attendance service are
// drawn without a request the server refuses.
#include "DB.h"
#include "FakeAttendance.h"
#include "ScreenLinkSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

using namespace screenlink;

TEST(ScreenLinkOnVellum, ARestartedServerShowsTheClockScreenAgainOnceItListens)
{
    VellumProgram vellum;
    prepareClockScreen(vellum);
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 30000))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(clockScreenOnGlass(vellum));

    // The server ends, as a crash or the platform's restart of it would end it.
    const qint64 oldSocket = socketInode(vellum);
    int at = halvernx.log().size();
    vellum.process().kill();
    ASSERT_TRUE(vellum.process().waitForFinished(10000));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("socket_disconnected"), 20000, at));
    // Nothing of the old screen stays on the glass.
    vellum.root().writeFile(QStringLiteral("/dev/fb0"), QByteArray(800 * 480 * 2, '\0'));
    ASSERT_FALSE(clockScreenOnGlass(vellum));

    // The same clock screen (its clock is frozen: nothing else is sent) once
    // the new server's socket stands in place of the old one's.
    vellum.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 now = socketInode(vellum);
            return now >= 0 && now != oldSocket;
        },
        20000));
    QElapsedTimer sinceListening;
    sinceListening.start();
    ASSERT_TRUE(clockScreenOnGlass(vellum)) << halvernx.log().right(3000).toStdString();
    std::printf("the clock screen was on the glass %lld ms after the new server listened\n",
        static_cast<long long>(sinceListening.elapsed()));

    // Its touch areas came with it: the menu button opens the identification box.
    at = halvernx.log().size();
    vellum.tap(677, 43);
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopAlart::setCancelButton"), 20000, at))
        << halvernx.log().right(3000).toStdString();
    EXPECT_TRUE(halvernx.running());
}

TEST(ScreenLinkOnVellum, TextsOfAMegabyteFromTheServiceAreDrawnWithoutARefusal)
{
    VellumProgram vellum;
    prepareClockScreen(vellum);
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    // A megabyte of UTF-8 each: every bulletin text, and two alerts of the
    // employee who stamps.
    auto megabyte = [](QChar first) { return QString(first) + QString(1024 * 1024 / 3, QChar(0x3042)); };
    QJsonArray bulletin;
    for (const QChar first : {QChar(0x984C), QChar(0x4E00), QChar(0x4E8C), QChar(0x4E09)})
        bulletin << megabyte(first);
    QJsonArray alerts;
    for (int i = 0; i < 2; ++i)
        alerts << QJsonObject{{"code", i + 1}, {"key", 20260330}, {"level", 1}, {"type", 1},
            {"message", megabyte(QChar(0x8B66 + i))}};
    // The clock screen's first design, the card alone stamping in or out.
    const QJsonArray settings{QJsonObject{{"key", "tokei_gamen"}, {"value", 0}},
        QJsonObject{{"key", "shuttaikin_mode"}, {"value", 3}},
        QJsonObject{{"key", "dakoku_hyouji"}, {"value", 1}}};
    const QJsonArray panels{QJsonObject{{"code", "0000"}, {"kubun", 800}, {"name", U("出退勤")},
        {"caption", U("カードか指で出勤・退勤を打刻します")}, {"need_mastercard", false}}};
    ASSERT_TRUE(fake.setData(QJsonObject{{"bulletin", bulletin},
        {"alerts", QJsonArray{QJsonObject{{"id", 1}, {"alerts", alerts}}}}, {"settings", settings},
        {"panels", panels}}));
    vellum.root().writeFile(QStringLiteral("/HVX/var/cloud.param"),
        QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake.cloudUrl()).toUtf8());
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Cloud")});

    // The clock screen with the bulletin.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 60000))
        << halvernx.log().right(3000).toStdString();
    // The terminal keeps the texts whole; they are cut only where drawn.
    QList<QStringList> kept;
    ASSERT_TRUE(DB::getInstance()->selectQueryBase(QStringLiteral("../DB/bulletin.db"),
        QStringLiteral("SELECT length(title), length(line3) FROM bulletin"), {}, &kept));
    EXPECT_EQ(kept, (QList<QStringList>{{QString::number(megabyte(QChar(0x984C)).size()),
                        QString::number(megabyte(QChar(0x4E09)).size())}}));
    QList<QStringList> alertLengths;
    ASSERT_TRUE(DB::getInstance()->selectQueryBase(QStringLiteral("../DB/alert.db"),
        QStringLiteral("SELECT length(message) FROM alert2 WHERE user_id = 1"), {}, &alertLengths));
    EXPECT_EQ(alertLengths.size(), 2);
    ASSERT_TRUE(clockScreenOnGlass(vellum));

    // A stamp of the employee with the alerts: stored, and confirmed on the
    // clock screen.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCDEF")));
    ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 1"), 20000, at))
        << halvernx.log().right(3000).toStdString();
    QList<QStringList> stored;
    ASSERT_TRUE(DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT user_id FROM dakoku"), {}, &stored));
    EXPECT_EQ(stored, QList<QStringList>{QStringList{QStringLiteral("1")}});
    ASSERT_TRUE(confirmationOnGlass(vellum)) << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(clockScreenOnGlass(vellum));

    // The person's alert list: the menu button, then the card.
    at = halvernx.log().size();
    vellum.tap(677, 43);
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopAlart::setCancelButton"), 20000, at))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCDEF")));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2AlertKojin::Form2AlertKojin"), 20000, at))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(glass::onGlass(vellum, U("右上ボタン/印刷終了.png"), 600, 14));

    // The server refused nothing and kept its one client; HalvernX left no
    // item out: every text was cut where it is drawn.
    const QString served = QString::fromUtf8(vellum.process().readAllStandardError()
        + vellum.process().readAllStandardOutput());
    EXPECT_FALSE(served.contains(QStringLiteral("refused"))) << served.right(2000).toStdString();
    EXPECT_EQ(halvernx.countInLog(QStringLiteral("socket_disconnected")), 0);
    EXPECT_EQ(halvernx.countInLog(QStringLiteral("item left out")), 0);
    EXPECT_TRUE(halvernx.running());
}
