// The pop-up main menu: its grid per operating mode and settings, the
// administrator login by password and by master card, and its moves.
#include "Form3PopMenu.h"
#include "Keypad.h"
#include "ModeGuard.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// A touch as the server reports it. The id has to be complete, with the label counter in front,
// which tap() adds.
QByteArray touch(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// The settings that switch grid buttons on and off. The fixture sets them to 1, so a test has to
// change only the one it is about.
const char* const kSwitches[] = {"個人別勤務照会", "個人別打刻照会", "個人別実績照会",
    "日別勤務照会", "日別打刻照会", "シフト確認", "アラート照会", "非接触カードの登録"};

// The menu takes a plain function to ask whether the finger module is there, hence two functions
// with fixed answers instead of a variable.
bool fingerOn()
{
    return true;
}
bool fingerOff()
{
    return false;
}

// The grid buttons of a drawing: "id x,y" with "-" for a button without a
// touch id, and "(empty)" never drawn.
QStringList grid(const SentRequest& r)
{
    // The list keeps the drawing order, so comparing it checks the order of the buttons as well as
    // their places and frames.
    QStringList out;
    for (const SentItem& i : r.items) {
        // Items whose picture is not one of the menu frames, such as the background or texts, are
        // no grid buttons and are passed over.
        if (!i.filename.startsWith(U("../Parts/メニュー/枠")))
            continue;
        const QString frame = i.filename.contains(U("枠反転")) ? QStringLiteral("off")
            : i.filename.contains(U("枠選択"))                 ? QStringLiteral("selected")
                                                               : QStringLiteral("on");
        out << QStringLiteral("%1 %2,%3 %4")
                   .arg(i.id.isEmpty() ? QStringLiteral("-") : i.id.mid(1))
                   .arg(i.x)
                   .arg(i.y)
                   .arg(frame);
    }
    return out;
}

// The last whole request of several sent one after the other.
SentRequest lastOf(const QString& requests)
{
    // Cutting at the last <items> leaves out the drawings sent earlier, whose buttons would
    // otherwise be counted too. Without any <items> the index is -1 and mid() returns the whole
    // text.
    return parseRequest(requests.mid(requests.lastIndexOf(QStringLiteral("<items>"))));
}

} // namespace

class Form3PopMenuTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        for (const char* s : kSwitches)
            setSettingRow(U(s), 1);
        Form3PopMenu::setFingerActive(&fingerOn);
    }
    void TearDown() override
    {
        // The menu goes while the finger function is still set; the function is taken back only
        // afterwards.
        delete board.screen;
        Form3PopMenu::setFingerActive(nullptr);
        ScreenTest::TearDown();
    }

    // Replaces the menu by a new one and keeps its first drawing in `first`. Buzzer calls and
    // moves are cleared last, so what a test counts afterwards happened after the opening. The
    // server has not answered yet: a test that needs card input must call ready() next.
    Form3PopMenu* open()
    {
        delete board.screen;
        auto* m = new Form3PopMenu(&board, false);
        board.screen = m;
        first = parseRequest(vellum.nextRequest());
        root.clearCalls();
        board.moves.clear();
        return m;
    }
    // The server's answer to the pop-up: card input is taken from then on.
    void ready() { replyAndSettle(QByteArray()); }
    // Reads the label counter anew for each tap, so that the id fits the labels as they are at
    // that moment.
    void tap(const QString& id)
    {
        replyAndSettle(touch(QString::number(MyLabelTestAccess::counter()) + id));
    }
    // Counts the calls since open() or the last clearCalls(). The prefixes end with a blank, so
    // "Chirpd 1 " does not also match a longer number that starts with 1.
    int beeps(const char* prefix) const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(QLatin1String(prefix)) ? 1 : 0;
        return n;
    }

    RecordingSwitchboard board;
    SentRequest first;
};

// The grid has two columns, x 162 and 407, with rows 48 apart from 90 to 330. Basic leaves the
// place at 407,282 empty and has its button at 407,234 off, where Cloud and Velto show
// Maintenance. Velto has KojinDakoku and HibetsuDakoku in the places of KojinKinmu and
// HibetsuKinmu.
TEST_F(Form3PopMenuTest, GridPerOperatingModeWithAdministratorButtonsOffOutsideAdministratorMode)
{
    const struct {
        const char* name;
        XSystem::_xmode mode;
        QStringList buttons;
    } cases[] = {
        {"Basic", XSystem::Basic,
            {"KojinKinmu 162,90 on", "KojinJisseki 162,138 on", "HibetsuKinmu 162,186 on",
                "Shift 162,234 on", "AlertKojin 162,282 on", "AlertGroup 162,330 on",
                "CardCheck 407,90 on", "Tsusin 407,138 on", "- 407,186 off", "- 407,234 off",
                "- 407,330 off"}},
        {"Cloud", XSystem::Cloud,
            {"KojinKinmu 162,90 on", "KojinJisseki 162,138 on", "HibetsuKinmu 162,186 on",
                "Shift 162,234 on", "AlertKojin 162,282 on", "AlertGroup 162,330 on",
                "CardCheck 407,90 on", "Tsusin 407,138 on", "- 407,186 off",
                "Maintenance 407,234 on", "- 407,282 off", "- 407,330 off"}},
        {"Velto", XSystem::Velto,
            {"KojinDakoku 162,90 on", "KojinJisseki 162,138 on", "HibetsuDakoku 162,186 on",
                "Shift 162,234 on", "AlertKojin 162,282 on", "AlertGroup 162,330 on",
                "CardCheck 407,90 on", "Tsusin 407,138 on", "- 407,186 off",
                "Maintenance 407,234 on", "- 407,282 off", "- 407,330 off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode has to be set before open(), because the constructor already draws the grid.
        ModeGuard mode(c.mode);
        open();
        EXPECT_EQ(grid(first), c.buttons);
        // An overlay: no New, so the screen beneath keeps its areas.
        EXPECT_FALSE(first.steps.contains(QStringLiteral("New")));
        EXPECT_EQ(first.steps.last(), QStringLiteral("FadeIn"));
    }
}

// Outside administrator mode CardReg, FingerReg and Xmenu are off whatever the settings say, so
// the first two cases list them besides the button under test. For an administrator only a missing
// finger module or the card setting takes a button away.
TEST_F(Form3PopMenuTest, SettingsAndTheFingerModuleSwitchTheirButtons)
{
    const struct {
        const char* name;
        const char* setting; // set to 0; empty: none
        bool finger;
        bool admin;
        QStringList off; // ids drawn without a touch id
    } cases[] = {
        {"alert setting switches both alert buttons", "アラート照会", true, false,
            {"AlertKojin", "AlertGroup", "CardReg", "FingerReg", "Xmenu"}},
        {"work inquiry off", "個人別勤務照会", true, false,
            {"KojinKinmu", "CardReg", "FingerReg", "Xmenu"}},
        {"administrator: all on", "", true, true, {}},
        {"administrator without a finger module", "", false, true, {"FingerReg"}},
        {"administrator, card registration off", "非接触カードの登録", true, true, {"CardReg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(XSystem::Basic);
        // The case before may have set one of them to 0, so they are all put back to 1.
        for (const char* s : kSwitches)
            setSettingRow(U(s), 1);
        if (*c.setting)
            setSettingRow(U(c.setting), 0);
        Form3PopMenu::setFingerActive(c.finger ? &fingerOn : &fingerOff);
        Form3PopMenu* m = open();
        SentRequest drawn = first;
        if (c.admin) {
            // A card counts only after the server's first answer. The login then draws the grid
            // again, and that last drawing replaces the first one for the check.
            ready();
            m->onCardTouch(true, QStringLiteral("0123"), 2, 1, U("管理者"));
            drawn = lastOf(vellum.strayBeforeMarker(label));
        }
        QStringList off;
        // A button that is off is drawn without an id, so its name is found by its position among
        // the menu's own items. The names come out in drawing order, which the expected lists
        // follow.
        for (const SentItem& i : drawn.items)
            if (i.filename.contains(U("枠反転")))
                for (const auto& b : m->getItems())
                    if (b.x == i.x && b.y == i.y)
                        off << b.id;
        EXPECT_EQ(off, c.off);
    }
}

// A login needs a stored password and six typed digits, compared as a number: 004321 opens 4321,
// while 4321 alone is refused for its length. A stored -1 or a missing row matches nothing,
// neither an untouched keypad nor six zeros, although both could be read as 0.
TEST_F(Form3PopMenuTest, AdministratorLoginByPasswordFailsClosed)
{
    const struct {
        const char* name;
        int stored; // -2: no row
        const char* keys;
        bool admin;
    } cases[] = {
        {"no password set, untouched keypad", -1, "", false},
        {"no password row, untouched keypad", -2, "", false},
        {"no password set, six zeros", -1, "000000", false},
        {"right password", 123456, "123456", true},
        {"wrong password", 123456, "654321", false},
        {"leading zeros count as the number", 4321, "004321", true},
        {"four digits are too short", 4321, "4321", false},
        {"password set, untouched keypad", 123456, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored == -2)
            dropSettingRow(U("管理者パスワード"));
        else
            setSettingRow(U("管理者パスワード"), c.stored);
        Form3PopMenu* m = open();
        // The flag is static and outlives a menu, so it is reset here; a login in one case must
        // not pass for a login in the next.
        Form3PopMenu::IsMasterMode = false;
        tap(QStringLiteral("Kanri"));
        ASSERT_TRUE(m->getKeypad()->active());
        for (const char* k = c.keys; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
        (void)vellum.strayBeforeMarker(label);
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(Form3PopMenu::IsMasterMode, c.admin);
        // The checks after this are for a refused entry and do not apply to a login.
        if (c.admin) {
            EXPECT_TRUE(m->isMenuActive());
            continue;
        }
        // The error text is up, the loop runs on, and the keypad comes back empty.
        EXPECT_TRUE(m->isShowingError());
        EXPECT_EQ(m->getKeypad()->getCalcText(nullptr), U("エラー"));
        // Typing the digits may sound too, but the refusal has a buzzer number of its own and must
        // sound once.
        EXPECT_EQ(beeps("Chirpd 4 "), 1);
        // The error goes away without a touch. The keypad must then be empty and still active, so
        // that the next try does not start with old digits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m->isShowingError(); }, kPatienceMs));
        EXPECT_EQ(m->getKeypad()->value, QString());
        EXPECT_TRUE(m->getKeypad()->active());
        EXPECT_FALSE(m->isMenuActive());
    }
}

// The third argument of onCardTouch decides: 2 logs in with buzzer 1, while 0 and 1 are refused
// with buzzer 4. Before the server's first answer even a master card does nothing and makes no
// sound, so both counts are 0.
TEST_F(Form3PopMenuTest, MasterCardLogsInOnceTheMenuIsLive)
{
    const struct {
        const char* name;
        bool live;
        int auth;
        bool admin;
        int okBuzz, ngBuzz;
    } cases[] = {
        {"master card before the first ready: ignored", false, 2, false, 0, 0},
        {"master card when live", true, 2, true, 1, 0},
        {"ordinary card", true, 0, false, 0, 1},
        {"data-entry card", true, 1, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form3PopMenu* m = open();
        if (c.live)
            ready();
        m->onCardTouch(true, QStringLiteral("0123456789ABCDEF"), c.auth, 7, U("山田"));
        EXPECT_EQ(Form3PopMenu::IsMasterMode, c.admin);
        EXPECT_EQ(beeps("Chirpd 1 "), c.okBuzz);
        EXPECT_EQ(beeps("Chirpd 4 "), c.ngBuzz);
    }
    // A second master card in administrator mode makes no sound.
    Form3PopMenu* m = open();
    ready();
    m->onCardTouch(true, QString(), 2, 0, QString());
    // Removes the sound of the login, so that the empty list below speaks for the second card
    // alone.
    root.clearCalls();
    m->onCardTouch(true, QString(), 2, 0, QString());
    EXPECT_TRUE(root.calls().isEmpty());
    // Reopening starts outside administrator mode.
    open();
    EXPECT_FALSE(Form3PopMenu::IsMasterMode);
}

// The card takes the place of the password: the keypad closes without an entry and the menu
// returns in administrator mode. Xmenu at 407,330, off and without an id before, now has its id
// and the normal frame.
TEST_F(Form3PopMenuTest, MasterCardWhileTheKeypadIsUpClosesIt)
{
    Form3PopMenu* m = open();
    ready();
    tap(QStringLiteral("Kanri"));
    ASSERT_TRUE(m->getKeypad()->active());
    m->onCardTouch(true, QString(), 2, 0, QString());
    EXPECT_FALSE(m->getKeypad()->active());
    EXPECT_TRUE(m->isMenuActive());
    const QStringList buttons = grid(lastOf(vellum.strayBeforeMarker(label)));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Xmenu 407,330 on")));
}

// A recorded move is compared as a whole, including its trailing blanks. The cases outside
// administrator mode send the id of a button that is off, and the empty list shows that the menu
// refuses the touch itself and does not rely on the missing touch area.
TEST_F(Form3PopMenuTest, GridButtonsMoveThroughTheSwitchboard)
{
    const struct {
        const char* name;
        bool admin;
        const char* id;
        QStringList moves;
    } cases[] = {
        {"work inquiry", false, "KojinKinmu", {"moveToAlert 1"}},
        {"results", false, "KojinJisseki", {"moveToAlert 2"}},
        {"shift", false, "Shift", {"moveToAlert 9"}},
        {"personal alerts", false, "AlertKojin", {"moveToAlert 21"}},
        {"daily work", false, "HibetsuKinmu", {"moveToShokai 4  "}},
        {"group alerts", false, "AlertGroup", {"moveToShokai 17 AlertGroup "}},
        {"card check", false, "CardCheck", {"movePage 10"}},
        {"communication", false, "Tsusin", {"movePage 12"}},
        {"settings outside administrator mode", false, "Xmenu", {}},
        {"card registration outside administrator mode", false, "CardReg", {}},
        {"settings as administrator", true, "Xmenu", {"movePage 24"}},
        {"card registration as administrator", true, "CardReg", {"moveToShokai 17 CardReg "}},
        {"finger registration as administrator", true, "FingerReg", {"moveToShokai 17 FingerReg "}},
        {"close right after opening", false, "Back", {"returnPage release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(XSystem::Basic);
        Form3PopMenu* m = open();
        ready();
        // Logs in by card, the shortest way to administrator mode, after ready() has made the menu
        // take cards.
        if (c.admin) {
            m->onCardTouch(true, QString(), 2, 0, QString());
            (void)vellum.strayBeforeMarker(label);
        }
        tap(QLatin1String(c.id));
        EXPECT_EQ(board.moves, c.moves);
    }
}

// Opened as an overlay, the menu fades out to uncover the screen beneath. Once the keypad was
// shown it is no overlay any more, even after Cancel, and closing sends no FadeOut. The move is
// the same either way.
TEST_F(Form3PopMenuTest, ClosingFadesOutOnlyWhileTheMenuIsAnOverlay)
{
    const struct {
        const char* name;
        bool keypadFirst;
        bool fadeOut;
    } cases[] = {
        {"right after opening", false, true},
        {"after the keypad was shown", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.keypadFirst) {
            tap(QStringLiteral("Kanri"));
            tap(QStringLiteral("Cancel"));
        }
        (void)vellum.strayBeforeMarker(label);
        tap(QStringLiteral("Back"));
        // The drawings from before the tap were taken out above, so a FadeOut found here belongs
        // to the closing.
        const QString sent = vellum.strayBeforeMarker(label);
        EXPECT_EQ(sent.contains(QStringLiteral("<action>FadeOut</action>")), c.fadeOut);
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
    }
}
