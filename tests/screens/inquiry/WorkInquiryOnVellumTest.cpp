// The work inquiries and the calendar as people see them: drawn by the real
// GUI server (reference pictures), and reached in the real HalvernX on a
// frozen clock: two stamps with demo card 1, the personal inquiry from the
// clock screen's button and the card, then calendar, day, group and the
// daily inquiry with the same times.
#include "DBDakoku.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "Form2Hibetsu1Date.h"
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Kinmu.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "HxClock.h"
#include "GlassPicture.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "RecordingSwitchboard.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

using namespace inquiry;

namespace
{

const QString kCard1 = QStringLiteral("0123456789ABC001");
const QDateTime kIn(QDate(2024, 4, 10), QTime(9, 0));
const QDateTime kOut(QDate(2024, 4, 10), QTime(18, 0));
const QDateTime kLook(QDate(2024, 4, 10), QTime(18, 1));

// The demo's employees and groups, and its stamp panel: one 出退勤 button
// preset, so a card alone stamps.
void addDemoMaster()
{
    masterrows::addGroup(1, U("総務部"));
    masterrows::addGroup(2, U("製造部"));
    masterrows::addEmployee(1001, U("青木 一郎"), 1, kCard1);
    masterrows::addEmployee(1002, U("井上 花子"), 1, QStringLiteral("0123456789ABC002"));
    masterrows::addEmployee(1003, U("上田 健"), 2, QStringLiteral("0123456789ABC003"));
    DBPanel::PanelButton b;
    b.code = QStringLiteral("0000");
    b.kubun = 800;
    b.name = U("出退勤");
    ASSERT_TRUE(DBPanel::replaceAllPanel({b}));
    setSettingRow(U("時計画面"), 0);
    setSettingRow(U("出勤退勤モード"), 3);
    setSettingRow(U("データ照会日数"), 31);
}

} // namespace

TEST(WorkInquiryOnVellum, LookAsTheirReferencePictures)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    addDemoMaster();
    HxClock::set(kLook);
    addStamps({{1001, "2024-04-10", 9 * 60, 800}, {1001, "2024-04-10", 18 * 60, 800},
        {1002, "2024-04-10", 8 * 60 + 55, 1}, {1002, "2024-04-09", 17 * 60 + 30, 102, "A"}});
    MyLabelTestAccess::restart();
    MyLabel* label = MyLabel::getInstance();
    ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    const struct {
        const char* name;
        std::function<QObject*()> make;
    } screens[] = {
        {"work-personal", [&] { return new Form2Kinmu(&board, QStringLiteral("1001")); }},
        {"work-daily",
            [&] { return new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), QStringLiteral("1")); }},
        {"calendar", [&] { return new Form2Hibetsu1Date(&board); }},
    };
    int readies = 0;
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        board.screen = s.make();
        // Background and table: two drawings on the glass.
        readies += 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= readies; }, kPatienceMs));
        const QString png = grab(vellum, QString::fromLatin1(s.name));
        compareWithGolden(png, QString::fromLatin1(s.name), W, H, 16, allowedDiff);
        delete board.screen;
        board.screen = nullptr;
    }
    MyLabelTestAccess::restart();
}

TEST(WorkInquiryOnVellum, StampsThenBothInquiriesInHalvernX)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    addDemoMaster();
    // The other employees' stamps of the reference pictures.
    addStamps({{1002, "2024-04-10", 8 * 60 + 55, 1}, {1002, "2024-04-09", 17 * 60 + 30, 102, "A"}});
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(kIn);
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"))) << halvernx.log().right(2000).toStdString();

    auto stampsOf1001 = [] {
        QList<QStringList> rows;
        DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("SELECT stamptime, kubun FROM dakoku WHERE user_id = 1001"), {}, &rows);
        return rows.size();
    };
    // Demo card 1 at 09:00 and at 18:00: clock-in and clock-out.
    for (const QDateTime& t : {kIn, kOut}) {
        halvernx.setClock(t);
        const int before = stampsOf1001();
        // The clock screen takes a card once what it shows is on the glass.
        ASSERT_TRUE(halvernx.waitForGlass());
        const int at = halvernx.log().size();
        ASSERT_TRUE(halvernx.sendIcCard(kCard1));
        ASSERT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 1001"), 20000, at))
            << halvernx.log().mid(at).right(3000).toStdString();
        EXPECT_EQ(stampsOf1001(), before + 1);
    }
    halvernx.setClock(kLook);

    // A touch that opens a page or a box, on the glass once this returns.
    auto tapOpens = [&](int x, int y, const QString& text) {
        const ::testing::AssertionResult opened = tapThenScreen(vellum, halvernx, x, y, text);
        if (!opened) {
            // What the glass showed instead, for the one who reads the failure.
            QDir().mkpath(QStringLiteral(HX_GOLDEN_OUT_DIR));
            QFile::remove(QStringLiteral(HX_GOLDEN_OUT_DIR "/unanswered-tap.png"));
            QFile::copy(grab(vellum, QStringLiteral("unanswered-tap")),
                QStringLiteral(HX_GOLDEN_OUT_DIR "/unanswered-tap.png"));
        }
        return opened;
    };

    // 個人別勤務照会 on the clock screen, then the card.
    ASSERT_TRUE(tapOpens(677, 43, QStringLiteral("Form3PopAlart::setCancelButton")));
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(kCard1));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Kinmu::Form2Kinmu"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    expectGlassLike(vellum, QStringLiteral("work-personal"));

    // Back to the clock screen, then 日別勤務照会: the calendar.
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 723, 39, QStringLiteral("Form2Kinmu::~Form2Kinmu")));
    ASSERT_TRUE(tapOpens(677, 137, QStringLiteral("Form2Hibetsu1Date::Form2Hibetsu1Date")));
    expectGlassLike(vellum, QStringLiteral("calendar"));
    // 10 April (row 1, Wednesday), then group 1 of the group choice.
    ASSERT_TRUE(tapOpens(400, 205, QStringLiteral("Form2Group::Form2Group")));
    ASSERT_TRUE(tapOpens(117, 148, QStringLiteral("Form2Hibetsu3Shoukai::Form2Hibetsu3Shoukai")));
    expectGlassLike(vellum, QStringLiteral("work-daily"));
    EXPECT_TRUE(halvernx.running());
}
