// A settings detail screen end to end: drawn by the real Vellum, a value
// typed on its keypad with a finger, then saved or cancelled.
#include "Form4Settei0MenuBase.h"
#include "Form4Settei0ShosaiBase2.h"
#include "Keypad.h"
#include "MyLabel.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Stands in for a real detail page: getTitle() ignores the id and returns the name of the row the
// test writes. The constructor calls loadData(), so that row has to be in the table before the
// screen is made.
class ReturnTimeDetail : public Form4Settei0ShosaiBase2
{
public:
    explicit ReturnTimeDetail(QObject* parent)
        : Form4Settei0ShosaiBase2(parent)
    {
        itemId = QStringLiteral("11");
        title = getTitle(itemId);
        bgImagePath = U("../Parts/設定系/システム1/背景_%1.png");
        pageCode = 26;
        parentPageCode = 25;
        loadData();
        keypad = new Keypad(this, 493, 81, keyType, values, false);
        connect(myLabel, &MyLabel::clicked, this, &ReturnTimeDetail::clickMyLabel);
        updateScreenNew();
    }
    QString getTitle(QString) override { return U("時計画面に戻る時間"); }
};

// Centre of a key of the keypad at (493, 81).
struct Point {
    int x, y;
};
// Works out to (591, 255). The first term of each sum is the keypad's corner, so the three points
// have to follow the position given to Keypad above.
constexpr Point kKey5{493 + 70 + 28, 81 + 146 + 28};
constexpr Point kEnter{493 + 189 + 28, 81 + 206 + 58};
constexpr Point kCancel{493 + 189 + 28, 81 + 86 + 58};

} // namespace

class SettingsDetailOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        (void)QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
        // The result of the wait is dropped, so a timeout shows up here.
        ASSERT_TRUE(MyLabelTestAccess::client()->isConnected());
        // Master is mode 1, which the expected "moveToMenu 25 mode 1" lines rely on.
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    }
    void TearDown() override
    {
        // Already null after a move; a test that stopped halfway still has its screen here.
        delete board.screen;
        MyLabelTestAccess::restart();
    }

    VellumProgram vellum;
    MyLabel* label = nullptr;
    RecordingSwitchboard board;
};

TEST_F(SettingsDetailOnVellum, ValueTypedByFingerIsSavedByEnterAndDroppedByCancel)
{
    const struct {
        const char* name;
        Point leave;
        int stored;
        QStringList moves;
    } cases[] = {
        {"saved", kEnter, 5, {"changeSettings", "moveToMenu 25 mode 1"}},
        {"cancelled", kCancel, 1, {"moveToMenu 25 mode 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to 1 for each case, or the 5 saved by the first would still be there when the
        // cancelled case expects 1.
        setSettingRowWithRange(U("時計画面に戻る時間"), 1, 0, 99);
        board.moves.clear();
        // Set up before the screen exists, so that a signal sent during its construction is
        // counted.
        QSignalSpy ready(label, &MyLabel::ready);
        auto* screen = new ReturnTimeDetail(&board);
        board.screen = screen;
        // The full drawing and the foreground over it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
        vellum.tap(kKey5.x, kKey5.y);
        // The digit has to arrive before the next tap, or Enter could save the old value.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen->getKeypad()->value == QStringLiteral("5"); }, kPatienceMs));
        vellum.tap(c.leave.x, c.leave.y);
        // The board clears this pointer when a move deletes the screen, so `screen` dangles from
        // here on. changeSettings() deletes nothing, so the saved case waits on until moveToMenu
        // as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.screen == nullptr; }, kPatienceMs));
        EXPECT_EQ(board.moves, c.moves);
        EXPECT_EQ(settingValue(U("時計画面に戻る時間")), c.stored);
    }
}
