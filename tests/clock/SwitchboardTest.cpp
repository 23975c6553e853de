// The page switchboard: page codes become screens, the screen that asked is
// deleted, the web-service lock follows the clock screen, and the return to
// the clock screen by call or by its deadline.
#include "ClockTestSupport.h"
#include "Form3PopMenu.h"
#include "Form3SetteiMenu.h"
#include "Form4Settei0MenuBase.h"
#include "Form4Settei0ShosaiBase2.h"
#include "LogCapture.h"
#include "PageRegistry.h"

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Stand-ins for screens of later folders, built on the screen kit's bases.
class SampleList : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    // The title, the picture path and the items are set before updateScreenNew draws the screen
    // from them. The detail code 26 has to agree with the code under which the test registers
    // SampleDetail.
    SampleList(QObject* parent, MenuMode mode)
        : Form4Settei0MenuBase(parent, mode)
    {
        connect(myLabel, &MyLabel::clicked, this, &SampleList::clickMyLabel);
        title = U("テスト一覧");
        reportImagePath = U("../Parts/設定系/システム1/説明_%1.png");
        shosaiPageCode = 26;
        createItems();
        updateScreenNew();
    }
    QString getTitle(QString) override { return U("時計画面"); }
    void createItems() override
    {
        // The id 00 is the one the test later hands to moveToShosai. The count passed to
        // appendItems must equal the length of the list.
        const MenuItem list[] = {{QStringLiteral("00"), U("時計画面"), 20, 90}};
        appendItems(list, 1);
    }
};

class SampleDetail : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    // The order matters: the item id is set before loadData, the keypad takes keyType and values
    // after the load, and the drawing comes last. Codes 26 and 25 mirror the registration in the
    // test, so this screen names SampleList as its parent.
    SampleDetail(QObject* parent, const QString& id)
        : Form4Settei0ShosaiBase2(parent)
    {
        itemId = id;
        title = U("時計画面");
        bgImagePath = U("../Parts/設定系/システム1/背景_%1.png");
        pageCode = 26;
        parentPageCode = 25;
        loadData();
        keypad = new Keypad(this, 493, 81, keyType, values, false);
        connect(myLabel, &MyLabel::clicked, this, &SampleDetail::clickMyLabel);
        updateScreenNew();
    }
    QString getTitle(QString) override { return U("時計画面"); }
};

// A screen that only remembers what it was opened with.
class ArgsScreen : public QObject
{
public:
    // The class has no Q_OBJECT, so its meta-object reports plain QObject and qobject_cast cannot
    // be used for it. The tests therefore reach it by static_cast, and may do so only where the
    // pages opened are registered through addArgsPage.
    ArgsScreen(QObject* parent, const PageRegistry::PageArgs& args, int code)
        : QObject(parent)
        , args(args)
        , code(code)
    {
        setObjectName(QStringLiteral("ArgsScreen"));
    }
    // A copy, because the tests read the arguments long after the factory call that received them
    // has returned.
    PageRegistry::PageArgs args;
    int code;
};

// The page registry is shared by the whole test program, not held per clock. The fixture therefore
// notes every code it adds and takes it out again, so that later tests find the registry as it
// was.
class SwitchboardTest : public ClockTest
{
protected:
    // The clock goes first, along with the screens it owns, then the pages that made them are
    // removed, and the base fixture is torn down last.
    void TearDown() override
    {
        clock.reset();
        for (int code : added)
            PageRegistry::remove(code);
        ClockTest::TearDown();
    }
    void addPage(int code, PageRegistry::Factory f)
    {
        // A failed assertion leaves this helper at once, so a refused code is not noted and
        // TearDown will not remove a page that someone else registered.
        ASSERT_TRUE(PageRegistry::add(code, QStringLiteral("test"), std::move(f)));
        added << code;
    }
    void addArgsPage(int code)
    {
        // The code is captured by value, since the factory is kept and called after this helper
        // has returned.
        addPage(code, [code](QObject* parent, const PageRegistry::PageArgs& a) -> QObject* {
            return new ArgsScreen(parent, a, code);
        });
    }
    bool locked() const { return QFile::exists(root.path(QStringLiteral("/tmp/webservice.lock"))); }
    // Null gives an empty name, which is how the step table writes the clock screen.
    QString className(QObject* o) const { return o ? QString::fromLatin1(o->metaObject()->className()) : QString(); }

    QList<int> added;
};

} // namespace

// The steps form one walk: each starts from the screen the one before it left open, so they cannot
// be reordered or run singly. Every step checks the same rules: the new screen is a child of the
// clock, the asking screen is gone, and the lock exists just while a screen other than the clock
// screen is up.
TEST_F(SwitchboardTest, EachMoveCreatesTheScreenOfItsCodeAndDeletesTheScreenThatAsked)
{
    addPage(25, [](QObject* parent, const PageRegistry::PageArgs& a) -> QObject* {
        return new SampleList(parent, a.mode);
    });
    addPage(26, [](QObject* parent, const PageRegistry::PageArgs& a) -> QObject* {
        return new SampleDetail(parent, a.item);
    });
    startClock();

    struct Step {
        const char* name;
        std::function<void(QObject* from)> move;
        const char* screen; // class of the new current screen; "" the clock screen
    } steps[] = {
        {"menu button: the pop-up menu", [&](QObject*) { clock->moveToAlert(23, nullptr); },
            "Form3PopMenu"},
        {"its settings item", [&](QObject* f) { clock->movePage(24, f); }, "Form3SetteiMenu"},
        {"a list screen at the Master level",
            [&](QObject* f) { clock->moveToMenu(25, f, MenuModes::Master); }, "SampleList"},
        {"its detail screen", [&](QObject* f) { clock->moveToShosai(26, f, QStringLiteral("00")); },
            "SampleDetail"},
        {"back to its list", [&](QObject* f) { clock->moveToMenu(25, f, MenuModes::Master); },
            "SampleList"},
        {"back to the clock screen", [&](QObject* f) { clock->returnPage(f, false); }, ""},
        {"a personal page asks who first",
            [&](QObject*) { clock->moveToAlert(1, nullptr); }, "Form3PopAlart"},
        {"left again", [&](QObject* f) { clock->returnPage(f, false); }, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A QPointer turns null when its object is deleted, which makes the deletion visible
        // below. It is null from the start when the step leaves the clock screen, and the check is
        // then skipped.
        QPointer<QObject> before = access->currentForm();
        s.move(before);
        vellum.drain();
        QObject* now = access->currentForm();
        EXPECT_EQ(className(now), QString::fromLatin1(s.screen));
        if (before)
            EXPECT_TRUE(before.isNull()) << "the screen that asked still exists";
        if (now)
            EXPECT_EQ(now->parent(), clock.get());
        EXPECT_EQ(locked(), now != nullptr) << "the web-service lock follows the screen";
        // After a return the state is 1 and not 2, because the walk sends no ready for the redrawn
        // clock screen.
        EXPECT_EQ(access->formActive(), now ? 0 : 1);
    }
    // The level is a static member, so it can still be read after the list screen itself has been
    // deleted.
    EXPECT_EQ(Form4Settei0MenuBase::StaticMenuMode, MenuModes::Master)
        << "the list screen got the level it was asked for";
}

// Code 24 can be reached by two calls. movePage carries no mode and gives Normal, while moveToMenu
// passes on the mode it was given.
TEST_F(SwitchboardTest, TheSettingsTopMenuComesInNormalModeFromMovePageAndInTheAskedModeFromMoveToMenu)
{
    startClock();
    clock->movePage(24, nullptr);
    auto* menu = qobject_cast<Form3SetteiMenu*>(access->currentForm());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getCurrentMode(), MenuModes::Normal);
    clock->moveToMenu(24, menu, MenuModes::Maintenance);
    // The move deleted the menu that asked, so the pointer has to be fetched again before it is
    // used.
    menu = qobject_cast<Form3SetteiMenu*>(access->currentForm());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getCurrentMode(), MenuModes::Maintenance);
}

// A refusal has two outcomes. From the clock screen nothing is touched, and it stays live at 2.
// From another screen, that screen is deleted all the same and the clock screen is drawn again,
// waiting at 1 for its ready.
TEST_F(SwitchboardTest, APageNotBuiltYetIsRefusedWithAnErrorAndTheClockScreenStays)
{
    // The test needs a code without a registered page. Once page 12 is registered, another code
    // must take its place here and in the log text below.
    ASSERT_FALSE(PageRegistry::has(12)) << "the communication menu is built now: pick another";
    startClock();
    LogCapture log;
    clock->movePage(12, nullptr);
    EXPECT_EQ(access->currentForm(), nullptr);
    EXPECT_EQ(access->formActive(), 2) << "the clock screen stays live";
    EXPECT_FALSE(locked());
    EXPECT_TRUE(log.syslogContains(QStringLiteral("画面未実装: 12")));

    // Asked by another screen, the screen goes and the clock screen returns.
    clock->moveToAlert(23, nullptr);
    QPointer<QObject> menu = access->currentForm();
    clock->movePage(12, menu);
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(access->currentForm(), nullptr);
    EXPECT_EQ(access->formActive(), 1);
    EXPECT_FALSE(locked());
}

// Code 0 means no move at all: although the menu is passed as the asking screen, it is neither
// deleted nor replaced.
TEST_F(SwitchboardTest, PageCodeZeroLeavesTheCallingScreenOpen)
{
    startClock();
    clock->moveToAlert(23, nullptr);
    QPointer<QObject> menu = access->currentForm();
    clock->moveToMenu(0, menu, MenuModes::Normal);
    EXPECT_FALSE(menu.isNull());
    EXPECT_EQ(access->currentForm(), menu.data());
}

// Page 17 is the group choice and the key names the page behind it. With no groups stored the
// choice is skipped and the target opens directly, with -1 as its group. Page 17 is registered as
// well, so a choice wrongly shown would be seen by its code.
TEST_F(SwitchboardTest, TheGroupChoiceWithoutGroupsOpensItsTargetForAllUsers)
{
    addArgsPage(6);
    addArgsPage(17);
    addArgsPage(18);
    addArgsPage(22);
    startClock();
    struct Case {
        const char* key;
        int page;
        const char* a;
        const char* b;
    } cases[] = {
        {"CardReg", 18, "", "-1"},
        {"AlertGroup", 22, "", "-1"},
        {"NitibetuKinmu", 6, "20260310", "-1"},
    };
    // The date is passed in every case but reaches only the target of NitibetuKinmu, while the
    // other two get an empty first argument. From the second pass on, the asking screen is the
    // target opened by the pass before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        clock->moveToShokai(17, access->currentForm(), QString::fromLatin1(c.key),
            QStringLiteral("20260310"));
        auto* s = static_cast<ArgsScreen*>(access->currentForm());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->code, c.page);
        EXPECT_EQ(s->args.a, QString::fromLatin1(c.a));
        EXPECT_EQ(s->args.b, QString::fromLatin1(c.b));
    }
    clock->moveToShokai(17, access->currentForm(), QStringLiteral("Unknown"), QString());
    EXPECT_EQ(access->currentForm(), nullptr) << "a key that names no page goes back";

    // A single group is enough to bring the choice up. Page 17 then receives the key itself, which
    // it needs to find the target afterwards.
    clockdb::exec(QStringLiteral("../DB/master.db"),
        QStringLiteral("INSERT INTO user_group (group_code, name) VALUES (1, 'A')"));
    clock->moveToShokai(17, nullptr, QStringLiteral("CardReg"), QString());
    auto* s = static_cast<ArgsScreen*>(access->currentForm());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->code, 17) << "with groups the choice comes first";
    EXPECT_EQ(s->args.a, QStringLiteral("CardReg"));
}

// One minute of return time, traced from the opening: the deadline is at 60 seconds, the touch at
// 40 moves it to 100, at 99 the menu is still open, and at 101 it is gone. Without the restart it
// would have closed at 60.
TEST_F(SwitchboardTest, TheReturnDeadlineBringsTheClockScreenBackUnlessATouchRestartedIt)
{
    setSettingRow(QStringLiteral("時計画面に戻る時間"), 1);
    startClock();
    clock->moveToAlert(23, nullptr);
    QPointer<QObject> menu = access->currentForm();
    advance(40);
    vellum.touch(QStringLiteral("NoSuchKey"));
    // The touch arrives through the server connection, so the test waits until the deadline is a
    // full 60 seconds away. Advancing the time sooner would let the restart count from a later
    // moment.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return HxClock::now().secsTo(MyTimer::getInstance()->deadline(MyTimer::ClockModori)) == 60; },
        kPatienceMs))
        << "a touch on the open screen restarts the deadline";
    advance(59);
    EXPECT_FALSE(menu.isNull());
    advance(2);
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(access->currentForm(), nullptr);
    EXPECT_FALSE(locked());
    EXPECT_EQ(access->formActive(), 1);
}

// A return time of 0 leaves the deadline unarmed; it does not mean an immediate return.
TEST_F(SwitchboardTest, WithoutAReturnTimeAScreenNeverReturnsByItself)
{
    setSettingRow(QStringLiteral("時計画面に戻る時間"), 0);
    startClock();
    clock->moveToAlert(23, nullptr);
    EXPECT_FALSE(MyTimer::isArmed(MyTimer::getInstance()->deadline(MyTimer::ClockModori)));
}

// The second argument of returnPage tells a popup's time-out from a real return. The time-out
// leaves both lock files and the reported settings change pending, and the real return that
// follows removes the files and reloads the settings.
TEST_F(SwitchboardTest, APopupThatTimesOutKeepsTheLocksAndTheSettingsAsTheyAre)
{
    startClock();
    clock->moveToAlert(23, nullptr);
    root.writeFile(QStringLiteral("/tmp/halvernx.lock"), "0\n");
    setSettingRow(QStringLiteral("時計画面"), 1);
    clock->changeSettings();
    clock->returnPage(access->currentForm(), true);
    EXPECT_TRUE(locked());
    EXPECT_TRUE(QFile::exists(root.path(QStringLiteral("/tmp/halvernx.lock"))));
    EXPECT_EQ(access->gamenMode(), 0) << "no reload on a popup's time-out";

    clock->returnPage(nullptr, false);
    EXPECT_FALSE(locked());
    EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/tmp/halvernx.lock"))));
    EXPECT_EQ(access->gamenMode(), 1);
}

TEST_F(SwitchboardTest, TheIdentificationPopupPromptsForTheDeviceThatIdentifies)
{
    startClock();
    // The wording depends on the model of the machine the test runs for. Models other than 0 and 1
    // leave the prompt empty, and the prompt check is then skipped.
    const QString cardPrompt = XSystem::getModel() == 0 ? U("カードをタッチしてください")
        : XSystem::getModel() == 1                      ? U("カードを通してください")
                                                        : QString();
    struct Case {
        const char* name;
        bool fingerReady;
        QString prompt;
    } cases[] = {
        {"card reader", false, cardPrompt},
        {"finger vein unit ready", true, U("認証装置に指を置いてください")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker file is not removed within the loop, so the card reader case has to come
        // before the finger case.
        if (c.fingerReady)
            root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
        // Drawings of the clock screen are cleared away first, so that the next request read is
        // the one of the popup.
        vellum.drain();
        clock->moveToAlert(9, nullptr);
        const SentRequest r = parseRequest(vellum.nextRequest());
        QStringList texts;
        for (const SentItem& i : r.texts())
            texts << i.label.text;
        EXPECT_TRUE(texts.contains(U("シフト確認"))) << texts.join(QLatin1Char('|')).toStdString();
        if (!c.prompt.isEmpty())
            EXPECT_TRUE(texts.contains(c.prompt)) << texts.join(QLatin1Char('|')).toStdString();
        clock->returnPage(access->currentForm(), false);
    }
}

// Plain TEST suffices, as the registry's table can be asked without a clock. Codes outside the
// table are refused by add and have no move, so a new page needs its table entry first.
TEST(PageRegistry, OnlyCodesOfTheTableCanBeAdded)
{
    for (int code : {0, 5, 35, 43, 54, 55, 56, 64}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(PageRegistry::add(code, QStringLiteral("x"),
            [](QObject*, const PageRegistry::PageArgs&) -> QObject* { return nullptr; }));
        EXPECT_EQ(PageRegistry::tableMove(code), PageRegistry::NoMove);
    }
    // The count is fixed on purpose: whoever adds a code to the table or takes one out has to
    // change this number too.
    EXPECT_EQ(PageRegistry::tableCodes().size(), 57);
}

#include "SwitchboardTest.moc"
