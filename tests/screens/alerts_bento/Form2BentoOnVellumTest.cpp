// The lunch-box ordering screen as people see it: drawn by the real GUI
// server (items chosen, a box, the calendar), and used in the real HalvernX
// from the clock screen's menu, down to the meal ticket and to orders that
// survive the program being killed in the middle of a burst.
#include "BentoScreenSupport.h"
#include "DBBento.h"
#include "DBMaster.h"
#include "GlassSupport.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "PrinterTestSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>

using namespace bentotest;

namespace
{

constexpr int W = 800;
constexpr int H = 480;

// The test bed's windows and menu, in the root of the running programs.
void addMenu()
{
    exec(QStringLiteral("../DB/panel.db"), QStringLiteral("DELETE FROM panel WHERE gamen_code = 2"));
    addBento(QStringLiteral("2000"), 0, 0, 501, U("幕の内"), U("幕の内弁当です"));
    addBento(QStringLiteral("2001"), 0, 1, 502, U("のり弁"), U("のり弁当です"));
    addBento(QStringLiteral("2002"), 0, 2, 503, U("唐揚げ"), U("唐揚げ弁当です"));
    addBento(QStringLiteral("2005"), 0, 5, 506, U("親子丼"), U("親子丼です"));
    addBento(QStringLiteral("2100"), 1, 0, 511, U("そば"), U("そばです"));
    setWindow(0, 8 * 60, 10 * 60 + 30);
    setWindow(1, 11 * 60, 13 * 60);
}

// The frame buffer as a PNG below the root, compared with its reference.
void expectLooksAs(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
}

// The centre of a grid item.
QPoint itemCentre(int pos)
{
    return QPoint((pos % 4) * 189 + 23 + 94, (pos / 4) * 45 + 126 + 22);
}

} // namespace

class Form2BentoOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HxClock::set(at(9, 0));
        MyTimer::getInstance()->unlockTimer();
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        addMenu();
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        MyLabelTestAccess::restart();
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }
    // Runs `step` and waits for the drawing it sends to be on the glass.
    void drawn(const std::function<void()>& step)
    {
        QSignalSpy ready(label, &MyLabel::ready);
        step();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    }
    void click(const QString& id)
    {
        drawn([&] { Q_EMIT label->clicked(label, id); });
    }

    VellumProgram vellum;
    XSystemReadsSettingTable settingsReader;
    MyLabel* label = nullptr;
    RecordingSwitchboard board;
};

TEST_F(Form2BentoOnVellum, ItemsChosenABoxAndTheCalendarLookAsTheirReferences)
{
    drawn([&] { board.screen = new Form2Bento(&board); });
    click(QStringLiteral("2000"));
    click(QStringLiteral("2005"));
    expectLooksAs(vellum, QStringLiteral("bento-chosen"));

    masterrows::addEmployee(7, U("山田"), 1, kCard);
    drawn([&] { Q_EMIT ICCardModule::getInstance()->cardTouch(true, kCard, 0, 7, U("山田")); });
    expectLooksAs(vellum, QStringLiteral("bento-box"));

    drawn([&] { Form2BentoTestAccess(static_cast<Form2Bento*>(board.screen)).closeBoxNow(); });
    click(QStringLiteral("Calendar"));
    expectLooksAs(vellum, QStringLiteral("bento-calendar"));
}

TEST_F(Form2BentoOnVellum, CheckingOnesOrdersLooksAsItsReference)
{
    masterrows::addEmployee(7, U("山田"), 1, kCard);
    for (const char* code : {"2000", "2000", "2000", "2005"})
        ASSERT_TRUE(DBBento::setOrder(QString::fromLatin1(code), int(midnight()),
            uint(at(8, 0).toSecsSinceEpoch()), 0, code[3] - '0', 7, 501, false, false, false));
    drawn([&] { board.screen = new Form2Bento(&board); });
    click(QStringLiteral("CheckCancel"));
    drawn([&] { Q_EMIT ICCardModule::getInstance()->cardTouch(true, kCard, 0, 7, U("山田")); });
    // One unit of 幕の内 tapped for cancelling: its badge counts down.
    click(QStringLiteral("2000"));
    expectLooksAs(vellum, QStringLiteral("bento-check"));
}

// HalvernX on the real GUI server, its clock frozen inside window 0, the
// lunch-box button in the first place of the clock screen's menu.
class BentoInHalvernX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This process's own scheduler would take an earlier test's clock for
        // a jump and run the lunch-box window driver on this root: its clock
        // stands still with HalvernX's.
        HxClock::set(at(9, 0));
        MyTimer::getInstance()->unlockTimer();
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        addMenu();
        setSettingRow(U("時計画面メニュー0"), 5);
        setSettingRow(U("時計画面メニュー1"), 1);
        setSettingRow(U("時計画面"), 0);
    }

    // HalvernX live on its clock screen, then page 8 opened from the menu.
    void openBento()
    {
        halvernx.setClock(at(9, 0));
        halvernx.start({QStringLiteral("-Basic")});
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 20000, logFrom))
            << halvernx.log().right(3000).toStdString();
        ASSERT_TRUE(glass::onGlass(vellum, U("時計/ボタン/お弁当.png"), 575, 20));
        ASSERT_TRUE(tapThenScreen(vellum, halvernx, 677, 43, QStringLiteral("Form2Bento::Form2Bento")));
        ASSERT_TRUE(glass::onGlass(vellum, U("弁当/タブ選択.png"), 20, 72));
    }
    // Taps the items at these grid places, each once the screen took the last.
    void choose(const QList<int>& positions, const QStringList& codes)
    {
        for (int i = 0; i < positions.size(); ++i) {
            int end = 0;
            const QPoint p = itemCentre(positions.at(i));
            ASSERT_TRUE(tapOnGlass(vellum, halvernx, p.x(), p.y()));
            ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("end parse: \"%1\"").arg(codes.at(i)),
                10000, logFrom, &end))
                << halvernx.log().right(3000).toStdString();
            logFrom = end;
        }
    }

    void TearDown() override
    {
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }

    VellumProgram vellum;
    HalvernXProgram halvernx{vellum.root()};
    int logFrom = 0;
};

TEST_F(BentoInHalvernX, AnEmployeeOrdersFromTheClockMenuAndGetsTheTicket)
{
    ReceiptPrinter printer(vellum.root().path(QStringLiteral("/dev/usb/lp0")));
    ASSERT_TRUE(printer.ok());
    setSettingRow(U("食券の印刷"), 1);
    setSettingRow(U("食券のフォーマット"), 1);
    ASSERT_TRUE(DBMaster::setUser(7, U("山田太郎"), 1));
    ASSERT_TRUE(DBMaster::setCard(kCard, QStringLiteral("FeliCa"), 8, 7));
    openBento();
    choose({5, 0}, {QStringLiteral("2005"), QStringLiteral("2000")});
    ASSERT_TRUE(halvernx.sendIcCard(kCard));
    ASSERT_TRUE(halvernx.waitForLog(U("弁当受付 userID: 7"), 20000, logFrom))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.cuts() == 1; }, kPatienceMs));
    QStringList texts;
    for (const QString& t : printer.receipts().value(0).texts())
        if (!t.isEmpty())
            texts << t;
    EXPECT_EQ(texts, (QStringList{U("【食　券】"), U("2026/03/10"), U("山田太郎"), U("幕の内"), U("親子丼"),
                         U("発行日 2026/03/10")}));
    const qint64 t = at(9, 0).toSecsSinceEpoch();
    EXPECT_EQ(orders(),
        (QList<QStringList>{{"2000", n(midnight()), "0", "0", "7", "501", n(t), n(t), "0", "0"},
            {"2005", n(midnight()), "0", "5", "7", "506", n(t), n(t), "0", "0"}}));
    EXPECT_TRUE(halvernx.running());
}

TEST_F(BentoInHalvernX, EveryConfirmedOrderSurvivesAKillInTheMiddleOfABurstWhole)
{
    setSettingRow(U("弁当締切前データ送信"), 1);
    const int employees = 40;
    for (int e = 1; e <= employees; ++e) {
        ASSERT_TRUE(DBMaster::setUser(100 + e, U("社員%1").arg(e), 1));
        ASSERT_TRUE(DBMaster::setCard(QStringLiteral("%1").arg(0x2000 + e, 16, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("FeliCa"), 8, 100 + e));
    }
    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 3);
    const QString confirmed = U("弁当受付 userID: ");
    QSet<QString> confirmedUsers;
    int next = 1;
    for (int loop = 0; loop < loops && next <= employees; ++loop) {
        SCOPED_TRACE(loop);
        logFrom = 0;
        openBento();
        // Killed in the middle of a random order of the burst, the orders
        // before it confirmed.
        const int target = QRandomGenerator::global()->bounded(1, 3);
        for (int k = 0; k <= target && next <= employees; ++k, ++next) {
            choose({0, 2}, {QStringLiteral("2000"), QStringLiteral("2002")});
            halvernx.sendIcCard(QStringLiteral("%1").arg(0x2000 + next, 16, 16, QLatin1Char('0')));
            if (k == target)
                break;
            int end = 0;
            ASSERT_TRUE(halvernx.waitForLog(confirmed + QString::number(100 + next), 20000, logFrom, &end))
                << halvernx.log().right(3000).toStdString();
            // The confirmation's box closes by itself before the next order.
            ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Bento::onTimeoutClose"), 20000, end, &end));
            ASSERT_TRUE(glass::onGlass(vellum, U("弁当/タブ選択.png"), 20, 72));
            logFrom = end;
        }
        ++next;
        halvernx.kill();
        const QString log = halvernx.log();
        for (int at = log.indexOf(confirmed); at >= 0; at = log.indexOf(confirmed, at + 1))
            confirmedUsers.insert(log.mid(at + confirmed.size()).section(QLatin1Char(' '), 0, 0));

        for (const QString& file : {QStringLiteral("../DB/bento.db"), QStringLiteral("../DB/dakoku.db")}) {
            QList<QVariant> check;
            ASSERT_TRUE(DB::getInstance()->execQueryBase(file, QStringLiteral("PRAGMA integrity_check"), {}, &check));
            EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok")) << file.toStdString();
        }
        // Per employee: both orders and both stamps, or nothing at all; each
        // order marked stamped by its own stamp.
        QMap<QString, int> orderRows, stampRows;
        for (const QStringList& o : orders()) {
            orderRows[o.value(4)] += 1;
            EXPECT_NE(o.value(9), QStringLiteral("0")) << "an order without its early stamp";
            EXPECT_FALSE(rows(QStringLiteral("../DB/dakoku.db"),
                QStringLiteral("SELECT 1 FROM dakoku WHERE user_id = ? AND kubun = ? AND insert_datetime = ?"),
                {o.value(4), o.value(5), o.value(9)})
                             .isEmpty());
        }
        for (const QStringList& s : stamps())
            stampRows[s.value(0)] += 1;
        for (auto it = orderRows.constBegin(); it != orderRows.constEnd(); ++it) {
            EXPECT_EQ(it.value(), 2) << "partial order of " << it.key().toStdString();
            EXPECT_EQ(stampRows.value(it.key()), 2) << it.key().toStdString();
        }
        EXPECT_EQ(stampRows.size(), orderRows.size());
        for (const QString& user : confirmedUsers)
            EXPECT_EQ(orderRows.value(user), 2) << "confirmed but not stored: " << user.toStdString();
    }
    EXPECT_FALSE(confirmedUsers.isEmpty()) << "no order was ever confirmed";
}
