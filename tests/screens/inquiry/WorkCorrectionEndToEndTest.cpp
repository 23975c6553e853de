// A correction in the real HalvernX on the real GUI server: the daily work
// inquiry opened from the clock screen through calendar and group choice; an
// ordinary card and a finger (through the real queues) only sound the NG
// buzzer and give no right to correct; the master card through the real card
// socket sounds the OK buzzer once and opens the cells; a time typed on the
// keypad by coordinates turns the cell red on the glass; its receipt comes
// out of the printer stand-in as a file.
#include "BeepModule.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "FakeFingerService.h"
#include "FvMessage.h"
#include "HalvernXProgram.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstring>

using namespace inquiry;

namespace
{

const QString kMaster = QStringLiteral("0123456789ABCF00");
const QString kCard2 = QStringLiteral("0123456789ABC002");

// The cell of the first row's clock-in (column 2) on the glass, in red.
bool redTextIn(const std::vector<uint16_t>& frame, int x, int y, int w, int h)
{
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            const uint16_t p = frameAt(frame, xx, yy);
            if ((p >> 11) >= 28 && ((p >> 5) & 63) <= 16 && (p & 31) <= 8)
                return true;
        }
    return false;
}

// Ten-key centres of the keypad standing at (x0, y0).
QPoint keyAt(int x0, int y0, QChar key)
{
    static const QString order = QStringLiteral("789456123");
    const int i = order.indexOf(key);
    if (i >= 0)
        return QPoint(x0 + 10 + 60 * (i % 3) + 28, y0 + 86 + 60 * (i / 3) + 28);
    return QPoint(x0 + 10 + 28, y0 + 266 + 28); // "0"
}

} // namespace

TEST(WorkCorrectionEndToEnd, AMasterCardOpensTheCellsAndACorrectionIsPrinted)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.root().writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());

    masterrows::addGroup(1, U("総務部"));
    masterrows::addEmployee(1001, U("青木 一郎"), 1, QStringLiteral("0123456789ABC001"));
    masterrows::addEmployee(1002, U("井上 花子"), 1, kCard2);
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("9"), 1002, QString(), QString()));
    masterrows::exec(QStringLiteral("INSERT INTO card_auth (card_id, card_type, id_length, "
                                    "reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
        {kMaster});
    DBPanel::PanelButton b;
    b.code = QStringLiteral("0000");
    b.kubun = 800;
    b.name = U("出退勤");
    ASSERT_TRUE(DBPanel::replaceAllPanel({b}));
    setSettingRow(U("時計画面"), 0);
    setSettingRow(U("出勤退勤モード"), 3);
    setSettingRow(U("照会画面で時刻修正許可"), 1);
    setSettingRow(U("日別勤務照会印刷"), 1);
    // Beeps told apart by volume: touches at level 1, the buzzer at 3.
    setSettingRow(U("タッチ音量"), 1);
    setSettingRow(U("ブザー音量"), 3);
    addStamps({{1001, "2024-04-10", 540, 1}});

    // The finger vein service: an identification finds finger 9 (employee 1002).
    FakeFingerService dactyld;
    ASSERT_TRUE(dactyld.isUp());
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

    // The receipt printer stand-in, writing each receipt to a file.
    QProcess printer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HX_ROOT"), vellum.root().root());
    printer.setProcessEnvironment(env);
    printer.start(QStringLiteral(HX_PRINTER_PROGRAM), QStringList());
    ASSERT_TRUE(printer.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(vellum.root().path(QStringLiteral("/dev/usb/lp0"))); }, 10000));

    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2024, 4, 10), QTime(18, 1)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"))) << halvernx.log().right(2000).toStdString();
    // A touch that opens a page or a box, and one that does not.
    auto tapOpens = [&](int x, int y, const QString& text) {
        return tapThenScreen(vellum, halvernx, x, y, text);
    };
    auto tapFor = [&](int x, int y, const QString& text) {
        return tapThenLog(vellum, halvernx, x, y, text);
    };
    // 日別勤務照会, 10 April, group 1.
    ASSERT_TRUE(tapOpens(677, 137, QStringLiteral("Form2Hibetsu1Date::Form2Hibetsu1Date")));
    ASSERT_TRUE(tapOpens(400, 205, QStringLiteral("Form2Group::Form2Group")));
    ASSERT_TRUE(tapOpens(117, 148, QStringLiteral("Form2Hibetsu3Shoukai::Form2Hibetsu3Shoukai")));

    const QString buzzerNG = QStringLiteral("Chirpd 4 %1").arg(BeepModule::volumeOfLevel(3));
    const QString buzzerOK = QStringLiteral("Chirpd 1 %1").arg(BeepModule::volumeOfLevel(3));
    auto count = [&](const QString& call) { return vellum.root().calls().filter(call).size(); };

    // An ordinary card and a finger: the NG buzzer each, no right to correct.
    ASSERT_TRUE(halvernx.sendIcCard(kCard2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(buzzerNG) >= 1; }, 10000)) << vellum.root().calls().join('\n').toStdString();
    ASSERT_TRUE(dactyld.sendStatus(2)); // a finger placed
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(buzzerNG) >= 2; }, 10000))
        << halvernx.log().right(3000).toStdString();
    EXPECT_FALSE(dactyld.requests(FvCmdConfirm).isEmpty());
    EXPECT_EQ(halvernx.countInLog(QStringLiteral("MasterCard認証")), 0);
    // The first row's clock-in cell is refused.
    ASSERT_TRUE(tapOpens(292, 133, QStringLiteral("マスターカードを読み取らせないと入力できません。")));
    ASSERT_TRUE(tapFor(400, 321, QStringLiteral("Pop_Err")));

    // The master card: the OK buzzer once; a second one is silent.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(kMaster));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("MasterCard認証"), 10000, at));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(buzzerOK) == 1; }, 10000));
    at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(kMaster));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("ICCardModule::messageReceived"), 10000, at));
    // The clock-in cell opens; the touch comes after the second card in the
    // one thread, so that card's sound would be on record by then.
    ASSERT_TRUE(tapOpens(292, 133, QStringLiteral("キーパッド表示")));
    EXPECT_EQ(count(buzzerOK), 1);
    EXPECT_EQ(count(buzzerNG), 2);
    EXPECT_EQ(halvernx.countInLog(QStringLiteral("MasterCard認証")), 1);

    // 08:45 typed on the keypad at (470, 81).
    EXPECT_FALSE(redTextIn(vellum.frame(), 260, 119, 64, 29));
    for (const QChar k : QStringLiteral("0845")) {
        const QPoint p = keyAt(470, 81, k);
        ASSERT_TRUE(tapFor(p.x(), p.y(), QStringLiteral("Sel3x4_") + k));
    }
    ASSERT_TRUE(tapFor(470 + 189 + 28, 81 + 206 + 58, QStringLiteral("saved")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return redTextIn(vellum.frame(), 260, 119, 64, 29); }, 10000))
        << "the corrected cell is not red on the glass";

    // Print, format 1, print: the receipt file.
    ASSERT_TRUE(tapOpens(579, 39, QStringLiteral("Print")));
    ASSERT_TRUE(tapFor(320 + 13 + 86, 81 + 14 + 57, QStringLiteral("Sel2_0")));
    ASSERT_TRUE(tapFor(320 + 193 + 26, 81 + 135 + 57, QStringLiteral("プリント終了")));
    const QString receipt = vellum.root().path(QStringLiteral("/sim/printer/receipt-0001.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(receipt); }, 10000));
    const QString text = QString::fromUtf8(vellum.root().readFile(QStringLiteral("/sim/printer/receipt-0001.txt")));
    EXPECT_TRUE(text.contains(U("【日別勤務照会】"))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("青木 一郎       08:45   --:--"))) << text.toStdString();
    EXPECT_TRUE(halvernx.running());
    printer.terminate();
    printer.waitForFinished();
}
