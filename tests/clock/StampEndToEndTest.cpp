// A standalone terminal stamping end to end: the real HalvernX in Basic mode
// with the real Vellum in a fresh root; a category is tapped on the touch
// panel, the employee is identified through the real card sockets or the
// finger vein queues, and the stamp is followed into dakoku.db, onto the
// glass and into the recorded beep.
#include "DB.h"
#include "DBDakoku.h"
#include "DBMaster.h"
#include "FakeFingerService.h"
#include "FvMessage.h"
#include "HalvernXProgram.h"
#include "SettingRows.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stb/stb_image.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0, 1));
const QString kCard = QStringLiteral("0102030405060708");
// The buzzer at level 3: the clock-in sound falls back to it (no sound number).
const QString kClockInBeep = QStringLiteral("Chirpd 1 128");

QList<QStringList> stampRows()
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT user_id, date, kubun, flag, send FROM dakoku ORDER BY rowid"), {},
        &rows);
    return rows;
}

// One pixel of a picture under ../Parts, as 565 on the glass.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    uint16_t at565(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(y * w + x) * 4];
        return uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
};
Picture load(const QString& path)
{
    Picture pic;
    int n = 0;
    unsigned char* data = stbi_load(path.toLocal8Bit().constData(), &pic.w, &pic.h, &n, 4);
    if (data) {
        pic.rgba.assign(data, data + size_t(pic.w * pic.h * 4));
        stbi_image_free(data);
    }
    return pic;
}

// Channels of two 565 pixels within one or two steps.
bool near565(uint16_t a, uint16_t b)
{
    auto d = [](int x, int y) { return std::abs(x - y); };
    return d(a >> 11, b >> 11) <= 2 && d((a >> 5) & 63, (b >> 5) & 63) <= 4
        && d(a & 31, b & 31) <= 2;
}

class StampEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        // The backlight is lit: a touch on a dark screen only wakes it.
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        // The four-button design; beeps told apart by volume.
        setSettingRow(U("時計画面"), 2);
        setSettingRow(U("タッチ音量"), 1);
        setSettingRow(U("ブザー音量"), 3);
        ASSERT_TRUE(DBMaster::setUser(7, U("山田太郎"), 1));
        ASSERT_TRUE(DBMaster::setCard(kCard, QStringLiteral("FeliCa"), 8, 7));
        // Magnetic layout 0: the employee number from the track's digits 2 to 6.
        const QStringList layout = {U("ID番号読取位置0(開始)"), U("ID番号読取位置0(終了)"),
            U("セキュリティ開始位置0"), U("セキュリティ番号10"), U("セキュリティ番号20")};
        const int values[] = {2, 6, -1, -1, -1};
        for (int i = 0; i < 5; ++i)
            setSettingRow(layout[i], values[i]);
        ASSERT_TRUE(DBMaster::setUser(12345, U("高橋一郎"), 1));
        ASSERT_TRUE(DBMaster::setCard(QStringLiteral("AAAA"), QStringLiteral("mag"), 2, 12345));
    }

    // HalvernX live on its clock screen with 出勤 selected.
    void startSelected()
    {
        halvernx.setClock(kNow);
        halvernx.start({QStringLiteral("-Basic")});
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 20000, logFrom))
            << halvernx.log().right(3000).toStdString();
        // The clock-in button of the four-button design, tapped once it is on
        // the glass: Vellum takes a request's touch areas with its picture,
        // and the screen may still be on its way when HalvernX is ready.
        ASSERT_TRUE(clockInButtonOnGlass());
        ASSERT_TRUE(tapOnGlass(vellum, halvernx, 150, 210));
        ASSERT_TRUE(halvernx.waitForLog(U("区分採用 : 1"), 10000, logFrom))
            << halvernx.log().right(3000).toStdString();
        vellum.root().clearCalls();
    }

    // The clock-in button (251 x 93 at 25, 165), selected or not, is on the glass.
    bool clockInButtonOnGlass()
    {
        const Picture plain = load(vellum.root().path(U("/HVX/app/Parts/時計/時計3/ボタン出勤.png")));
        const Picture selected
            = load(vellum.root().path(U("/HVX/app/Parts/時計/時計3/ボタン出勤反転.png")));
        if (plain.w != 251 || plain.h != 93 || selected.w != 251 || selected.h != 93)
            return false;
        const int probes[][2] = {{3, 3}, {125, 46}, {247, 89}};
        auto shown = [&](const std::vector<uint16_t>& f, const Picture& pic) {
            for (const auto& p : probes) {
                if (!near565(frameAt(f, 25 + p[0], 165 + p[1]), pic.at565(p[0], p[1])))
                    return false;
            }
            return true;
        };
        return QTest::qWaitFor(
            [&] {
                const std::vector<uint16_t> f = vellum.frame();
                return shown(f, plain) || shown(f, selected);
            },
            10000);
    }

    // The information line shows the confirmation picture.
    bool confirmationOnGlass()
    {
        const Picture blue
            = load(vellum.root().path(U("/HVX/app/Parts/時計/時計3/メッセージ青.png")));
        if (blue.w == 0)
            return false;
        return QTest::qWaitFor(
            [&] {
                const std::vector<uint16_t> f = vellum.frame();
                // Corners of the line, where no text is drawn.
                return near565(frameAt(f, 29 + 3, 124 + 3), blue.at565(3, 3))
                    && near565(frameAt(f, 29 + 519, 124 + 32), blue.at565(519, 32));
            },
            10000);
    }

    void expectStamped(int user)
    {
        const QList<QStringList> rows = stampRows();
        ASSERT_EQ(rows.size(), 1);
        const QString date = QString::number(DBDakoku::toDakokuDate(kNow, 1));
        EXPECT_EQ(rows.at(0), (QStringList{QString::number(user), date, "1", " ", "0"}));
        EXPECT_TRUE(confirmationOnGlass());
        // The beep's program runs beside the drawing and may come after it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return vellum.root().calls().contains(kClockInBeep); }, 10000))
            << vellum.root().calls().join(QLatin1Char('|')).toStdString();
    }

    // The information line as it is on the glass now.
    std::vector<uint16_t> infoLine()
    {
        const std::vector<uint16_t> f = vellum.frame();
        std::vector<uint16_t> line;
        for (int y = 124; y < 124 + 36; ++y)
            for (int x = 29; x < 29 + 523; ++x)
                line.push_back(frameAt(f, x, y));
        return line;
    }

    // A new confirmation on the glass: the information line is the
    // confirmation's and no longer what it was (`before`).
    bool newConfirmationOnGlass(const std::vector<uint16_t>& before)
    {
        return QTest::qWaitFor([&] { return infoLine() != before; }, 10000)
            && confirmationOnGlass();
    }

    // A stamp of `user` stored after the `stored`-th, and confirmed anew on
    // the glass.
    void expectStoredAndShown(const QString& user, int stored, const std::vector<uint16_t>& before)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return halvernx.countInLog(U("打刻保存 userID: ")) > stored; }, 20000))
            << halvernx.log().right(3000).toStdString();
        EXPECT_TRUE(halvernx.log().contains(U("打刻保存 userID: ") + user));
        EXPECT_TRUE(newConfirmationOnGlass(before)) << "stamp of " << user.toStdString();
    }

    VellumProgram vellum;
    HalvernXProgram halvernx{vellum.root()};
    int logFrom = 0;
};

} // namespace

TEST_F(StampEndToEnd, AnIcCardMessageBecomesAStoredConfirmedStamp)
{
    startSelected();
    ASSERT_TRUE(halvernx.sendIcCard(kCard));
    ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 7")))
        << halvernx.log().right(3000).toStdString();
    expectStamped(7);
}

TEST_F(StampEndToEnd, AMagneticSwipeBecomesAStoredConfirmedStamp)
{
    startSelected();
    ASSERT_TRUE(halvernx.sendMagCard(QStringLiteral("1234567")));
    ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 12345")))
        << halvernx.log().right(3000).toStdString();
    expectStamped(12345);
}

TEST_F(StampEndToEnd, AFingerIdentifiedThroughTheQueuesBecomesAStoredConfirmedStamp)
{
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("9"), 7, QString(), QString()));
    FakeFingerService dactyld;
    ASSERT_TRUE(dactyld.isUp());
    // Identification takes two steps; the second matches finger 9.
    dactyld.setResponder([](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd != FvCmdConfirm)
            return FakeFingerService::answerOk(request);
        FvMessage m = request;
        m.mtype = FvTypeToApp;
        m.res = 0;
        if (request.stat == 0) {
            m.stat = 0x2102;
            m.bank = -1;
            m.mem = -1;
        } else {
            m.stat = 0;
            m.bank = 0;
            m.mem = 9;
        }
        std::memset(m.buf, 0, sizeof m.buf);
        return {m};
    });
    vellum.root().writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    startSelected();
    ASSERT_TRUE(dactyld.sendStatus(2)); // a finger is placed
    ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 7")))
        << halvernx.log().right(3000).toStdString();
    expectStamped(7);
    EXPECT_FALSE(dactyld.requests(FvCmdConfirm).isEmpty());
}

TEST_F(StampEndToEnd, EveryConfirmedStampSurvivesAKillInTheMiddleOfABurst)
{
    const int employees = 30;
    for (int e = 1; e <= employees; ++e) {
        ASSERT_TRUE(DBMaster::setUser(100 + e, U("社員%1").arg(e), 1));
        ASSERT_TRUE(DBMaster::setCard(
            QStringLiteral("%1").arg(0x1000 + e, 16, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("FeliCa"), 8, 100 + e));
    }
    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 3);
    QSet<QString> confirmedUsers;
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE(loop);
        startSelected();
        // Killed once a random number of stamps were stored, while the
        // burst goes on.
        const QString storedLine = U("打刻保存 userID: ");
        const int target = QRandomGenerator::global()->bounded(1, employees / 2);
        for (int e = 1; e <= employees; ++e) {
            halvernx.sendIcCard(QStringLiteral("%1").arg(0x1000 + e, 16, 16, QLatin1Char('0')));
            if (halvernx.countInLog(storedLine) >= target)
                break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return halvernx.countInLog(storedLine) >= target; }, 20000));
        halvernx.kill();
        const QString log = halvernx.log();
        // Confirmed: stored (the line comes after the commit) and beeped.
        for (int at = log.indexOf(U("打刻保存 userID: ")); at >= 0;
             at = log.indexOf(U("打刻保存 userID: "), at + 1))
            confirmedUsers.insert(log.mid(at).section(QLatin1Char(' '), 2, 2));
        QList<QVariant> check;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("PRAGMA integrity_check"), {}, &check));
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        // Every stamp confirmed so far is stored, once for each start that took it.
        QMap<QString, int> stored;
        for (const QStringList& r : stampRows())
            stored[r.at(0)] += 1;
        for (const QString& user : confirmedUsers)
            EXPECT_GE(stored.value(user), 1) << "confirmed but not stored: " << user.toStdString();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            EXPECT_LE(it.value(), loop + 1) << "stored twice in one start: " << it.key().toStdString();
    }
    EXPECT_FALSE(confirmedUsers.isEmpty()) << "no stamp was ever confirmed";
}

TEST_F(StampEndToEnd, AProgramThatOpensAndClosesTheScreenSocketStopsNoStamp)
{
    // The clock-in is selected again whenever the clock screen returns.
    setSettingRow(U("出勤退勤モード"), 1);
    ASSERT_TRUE(DBMaster::setUser(8, U("佐藤次郎"), 1));
    ASSERT_TRUE(
        DBMaster::setCard(QStringLiteral("0102030405060808"), QStringLiteral("FeliCa"), 8, 8));
    ASSERT_TRUE(DBMaster::setUser(9, U("鈴木三郎"), 1));
    ASSERT_TRUE(
        DBMaster::setCard(QStringLiteral("0102030405060909"), QStringLiteral("FeliCa"), 8, 9));
    startSelected();

    std::vector<uint16_t> before = infoLine();
    ASSERT_TRUE(halvernx.sendIcCard(kCard));
    expectStoredAndShown(QStringLiteral("7"), 0, before);

    // Any program of the terminal's user may open the screen's socket.
    {
        QLocalSocket stray;
        stray.connectToServer(vellum.socketPath());
        ASSERT_TRUE(stray.waitForConnected(5000));
        stray.disconnectFromServer();
    }
    before = infoLine();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0102030405060808")));
    expectStoredAndShown(QStringLiteral("8"), 1, before);

    // A card of nobody: its popup, and the clock screen back after it.
    const int live = halvernx.countInLog(U("アクティブ化"));
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0A0B0C0D0E0F0001")));
    ASSERT_TRUE(halvernx.waitForLog(U("不正ユーザ"))) << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return halvernx.countInLog(U("アクティブ化")) > live; }, 20000))
        << halvernx.log().right(3000).toStdString();
    EXPECT_FALSE(halvernx.log().contains(U("描画完了の応答なし")));

    before = infoLine();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0102030405060909")));
    expectStoredAndShown(QStringLiteral("9"), 2, before);
    const QList<QStringList> rows = stampRows();
    ASSERT_EQ(rows.size(), 3);
    for (const QStringList& r : rows)
        EXPECT_EQ(r.at(3), QStringLiteral(" ")) << "every stamp live: " << r.at(0).toStdString();
}

TEST_F(StampEndToEnd, IdleCardConnectionsDoNotHoldACardBack)
{
    startSelected();
    // Twenty peers of the card socket that connect and say nothing.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(vellum.root().path(QStringLiteral("/tmp/iccard.uds")));
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(halvernx.sendIcCard(kCard));
    ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 7")))
        << halvernx.log().right(3000).toStdString();
    expectStamped(7);
    // The card was stored before any idle peer was given up: it did not
    // wait behind them.
    const QString log = halvernx.log();
    const int givenUp = log.indexOf(QStringLiteral("no message"));
    EXPECT_TRUE(givenUp < 0 || givenUp > log.indexOf(U("打刻保存 userID: 7")))
        << log.right(3000).toStdString();
    QList<QStringList> stamped;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT stamptime FROM dakoku"), {}, &stamped);
    ASSERT_EQ(stamped.size(), 1);
    EXPECT_EQ(stamped.at(0).at(0).toLongLong(), kNow.toSecsSinceEpoch())
        << "stored at its own time";
}
