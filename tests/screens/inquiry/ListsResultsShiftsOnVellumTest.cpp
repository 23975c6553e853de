// The stamp lists, the results and the shift calendar as people see them:
// the lists drawn by the real GUI server against their reference pictures,
// and a Velto-mode HalvernX with the demo data and the fake attendance
// services, where the clock screen's buttons and demo card 1 open the
// fetched results and shifts.
#include "DBSetting.h"
#include "FakeAttendance.h"
#include "Form2Dakoku.h"
#include "Form2Hibetsu3Shoukai2.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "HxClock.h"
#include "GlassPicture.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "RecordingSwitchboard.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

using namespace inquiry;

// Two end-to-end tests compare what the framebuffer shows with stored pictures. The first builds
// the stamp list screens inside the test process and lets them draw on a real Vellum. The second
// runs HalvernX as a program of its own against fake services, steers it by taps and a card, and
// follows it through its log. In both, Vellum must be accepting connections before anything draws,
// and the data must be in place before a screen opens.
TEST(ListsResultsShiftsOnVellum, TheStampListsLookAsTheirReferencePictures)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HxClock::set(QDateTime(QDate(2024, 4, 10), QTime(18, 1)));
    masterrows::addGroup(1, U("総務部"));
    masterrows::addEmployee(1001, U("青木 一郎"), 1, QStringLiteral("0123456789ABC001"));
    masterrows::addEmployee(1002, U("井上 花子"), 1, QStringLiteral("0123456789ABC002"));
    addPanelButton(QStringLiteral("0000"), 800, U("出退勤"));
    addPanelButton(QStringLiteral("0003"), 103, U("外出"));
    addPanelButton(QStringLiteral("0004"), 4, U("再入"));
    // Both users stamp on 10 April, so the daily list has rows from each, while the two stamps of
    // 9 April give the personal list of 1001 a second day. Kind 800 serves for both the first and
    // the last stamp of a day.
    addStamps({{1001, "2024-04-09", 535, 800}, {1001, "2024-04-09", 1085, 800},
        {1001, "2024-04-10", 540, 800}, {1002, "2024-04-10", 545, 800}, {1001, "2024-04-10", 720, 103},
        {1001, "2024-04-10", 775, 4}, {1001, "2024-04-10", 1080, 800}, {1002, "2024-04-10", 1470, 800}});
    // A fresh MyLabel is made once this Vellum has its socket. The instance is fetched after the
    // restart, so the spy below watches the new one.
    MyLabelTestAccess::restart();
    MyLabel* label = MyLabel::getInstance();
    ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    const struct {
        const char* name;
        // Kept as a factory because constructing a screen already makes it draw; each is built
        // only when its turn comes.
        std::function<QObject*()> make;
    } screens[] = {
        {"stamps-personal", [&] { return new Form2Dakoku(&board, QStringLiteral("1001")); }},
        {"stamps-daily",
            [&] { return new Form2Hibetsu3Shoukai2(&board, QStringLiteral("20240410"), QStringLiteral("1")); }},
    };
    int readies = 0;
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        board.screen = s.make();
        // Each screen brings two ready signals, one for the background and one for the table. The
        // spy is never cleared, so the target adds up: 2 for the first screen, 4 for the second.
        readies += 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= readies; }, kPatienceMs));
        compareWithGolden(grab(vellum, QString::fromLatin1(s.name)), QString::fromLatin1(s.name), W,
            H, 16, allowedDiff);
        // The screen goes before the next is made, so only one draws at a time.
        delete board.screen;
        board.screen = nullptr;
    }
    // Replaces the client that was tied to this test's Vellum, so it is not carried into a later
    // test.
    MyLabelTestAccess::restart();
}

TEST(ListsResultsShiftsOnVellum, VeltoResultsAndShiftsOpenWithADemoCard)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());

    // The demo data, in the root and served by the fake services.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tool at this test's root, so the demo data lands where HalvernX will read it.
    env.insert(QStringLiteral("HX_ROOT"), vellum.root().root());
    tool.setProcessEnvironment(env);
    // Error output is merged in, so the message of a failed exit code shows it as well.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(HX_DEMO_TOOL), {QStringLiteral(HX_DEMO_DATA)});
    ASSERT_TRUE(tool.waitForFinished(20000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().constData();
    // The clock menu's second and fourth buttons, wherever the demo puts them:
    // 個人別実績照会 and シフト確認.
    ASSERT_TRUE(DBSetting::setSetting(QStringLiteral("時計画面メニュー1"), 3));
    // Stored after the tool has run, so that the demo's own menu does not replace it.
    ASSERT_TRUE(DBSetting::setSetting(QStringLiteral("時計画面メニュー3"), 7));
    QFile demoFile(QStringLiteral(HX_DEMO_DATA));
    ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
    const QJsonObject demo = QJsonDocument::fromJson(demoFile.readAll()).object();
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    ASSERT_TRUE(fake.setData(demo.value(QStringLiteral("data")).toObject()));
    // The address is known only once the fake service is up, and the file has to exist before
    // HalvernX starts.
    vellum.root().writeFile(QStringLiteral("/HVX/var/velto.param"),
        (fake.veltoUrl() + QStringLiteral("\nHXVLT00042\n")).toUtf8());

    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    halvernx.start({QStringLiteral("-Velto")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 40000))
        << halvernx.log().right(3000).toStdString();
    // A touch that opens a page or a box, on the glass once this returns.
    auto tapOpens = [&](int x, int y, const QString& text) {
        return tapThenScreen(vellum, halvernx, x, y, text);
    };
    const QString card1 = QStringLiteral("0123456789ABC001");

    // 個人別実績照会, demo card 1: the fetched table.
    ASSERT_TRUE(tapOpens(677, 90, QStringLiteral("Form3PopAlart::setCancelButton")));
    // Marks the end of the log before the card is sent, so the waits below accept only newer
    // lines.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(card1));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Jisseki::Form2Jisseki"), 20000, at));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("resultCode: 0"), 40000, at))
        << halvernx.log().right(3000).toStdString();
    // The result code in the log does not mean the table is on the glass yet; this call keeps
    // grabbing until the picture fits or 20 seconds are over.
    expectGlassLike(vellum, QStringLiteral("results-velto"));

    // Back, シフト確認, demo card 1: the fetched shifts.
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 723, 39, QStringLiteral("Form2Jisseki::~Form2Jisseki")));
    ASSERT_TRUE(tapOpens(677, 184, QStringLiteral("Form3PopAlart::setCancelButton")));
    // A new mark is needed here: "resultCode: 0" is already in the log from the results, and
    // searching from the old position would find that one at once.
    at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(card1));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Shift::Form2Shift"), 20000, at));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("resultCode: 0"), 40000, at))
        << halvernx.log().right(3000).toStdString();
    expectGlassLike(vellum, QStringLiteral("shift-velto"));
    // A page may look right just before the program ends, so it must still be running after the
    // last picture.
    EXPECT_TRUE(halvernx.running());
}
