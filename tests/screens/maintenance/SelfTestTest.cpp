// The self-diagnosis menu (page 52) and its test page (page 53) on the screen
// test bed: every test's lines from the files, programs and devices it reads,
// the lines it drives, and the watchdog's view of its long steps.
#include "CardSocket.h"
#include "Form5Kanri4Jikoshindan.h"
#include "Form5Kanri4Shosai.h"
#include "HeartbeatWatcher.h"
#include "MaintenancePages.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"
#include "PageRegistry.h"
#include "PrinterTestSupport.h"
#include "ReceiptPrinter.h"
#include "XSystem.h"

#include <QDir>
#include <QFile>

namespace
{

// Compared as a string with the file name the menu sends for its second image; the test does not
// open the picture.
const QString kMenuPicture
    = QStringLiteral("../Parts/設定系/自己診断テスト/説明_自己診断テスト.png");

// The result lines a page drew at x 480, top to bottom.
QStringList resultLines(const SentRequest& r)
{
    // The x position alone tells a result line from titles and key labels. A result drawn anywhere
    // else drops out of the list, and the comparisons then fail on a missing line.
    QStringList lines;
    for (const SentItem& i : r.texts())
        if (i.label.x == 480)
            lines << i.label.text;
    return lines;
}

} // namespace

// Each test opens a page and reads its drawings one by one as requests, in the order they were
// sent. An unread drawing stays queued and would be taken for the answer to the next touch. What
// the page reads and drives lies in files under root, and the programs it runs appear in
// root.calls().
class SelfTestTest : public MaintenanceScreenTest
{
protected:
    void SetUp() override
    {
        MaintenanceScreenTest::SetUp();
        // A short pause lets the runs of several steps finish quickly. The setting is static, so
        // TearDown has to put it back for later tests.
        Form5Kanri4Shosai::setPauseMs(30);
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
        // Level 0 on all four lines is the known start: input 248 reads ON, outputs 249 and 250
        // are off, and telephone relay 44 stands at FAX.
        for (int line : {44, 248, 249, 250})
            root.writeFile(QStringLiteral("/sys/class/gpio/gpio%1/value").arg(line), "0\n");
    }
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        Form5Kanri4Shosai::setPauseMs(0);
        Form5Kanri4Shosai::setKernelLogWaitMs(0);
    }

    // The test page of `id`; its first drawing is the full one, the second
    // the results: both read back.
    SentRequest openTest(const char* id)
    {
        const QString key = QString::fromLatin1(id);
        open([key](QObject* p) { return new Form5Kanri4Shosai(p, key); });
        const QString results = vellum.nextRequest();
        EXPECT_FALSE(results.isEmpty());
        return parseRequest(results);
    }
    // The cast is unchecked: it holds only while the board's screen is a page made by openTest,
    // and gives null once a test has deleted the page and cleared the pointer.
    Form5Kanri4Shosai* page() const { return static_cast<Form5Kanri4Shosai*>(board.screen); }
    // Takes exactly one request from the queue. A missing drawing is reported but does not stop
    // the test, so the caller then works on an empty request.
    SentRequest nextDrawing()
    {
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty()) << "no drawing came";
        return parseRequest(r);
    }
    // Counts calls since the last clearCalls by how they begin. The space at the end of a prefix
    // such as "Chirpd 4 " matters: without it "Chirpd 40" would count as well.
    int callsOf(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The file ends in a newline, which is trimmed so that the level compares as a plain "0" or
    // "1".
    QString gpio(int line) const
    {
        return QString::fromLatin1(
            root.readFile(QStringLiteral("/sys/class/gpio/gpio%1/value").arg(line)))
            .trimmed();
    }
};

TEST_F(SelfTestTest, TheMenuListsTheEightTestsAtEveryLevelAndModeAndOpensEach)
{
    const char* const titles[] = {"ディスプレイ", "サウンド", "認証デバイス", "ネットワーク",
        "プリンタ", "入出力端子", "電話ジャック", "その他"};
    // Two levels by three modes: the same eight entries must appear in all six combinations.
    for (MenuModes::MenuMode level : {MenuModes::Master, MenuModes::Maintenance}) {
        for (XSystem::_xmode m : {XSystem::Basic, XSystem::Cloud, XSystem::Velto}) {
            SCOPED_TRACE(std::to_string(level) + " mode " + std::to_string(m));
            ModeGuard mode(m);
            const SentRequest r
                = open([level](QObject* p) { return new Form5Kanri4Jikoshindan(p, level); });
            EXPECT_TRUE(textsOf(r).contains(QStringLiteral("自己診断テスト")));
            // Stops here if the second image is missing, as at(1) below would be out of range.
            ASSERT_GE(r.images().size(), 2);
            EXPECT_EQ(r.images().at(1).filename, kMenuPicture);
            for (int i = 0; i < 8; ++i) {
                const QString id = QStringLiteral("0%1").arg(i);
                const SentItem* bar = r.withId(id);
                ASSERT_TRUE(bar) << id.toStdString();
                EXPECT_EQ(bar->label.text, QString::fromUtf8(titles[i]));
                // Two columns of four, filled downwards. Entry 5 is in the right column's second
                // row: x 403, y 93 + 41 * (5 % 4) = 134.
                EXPECT_EQ(QList<int>({bar->x, bar->y, bar->w, bar->h}),
                    QList<int>({i < 4 ? 183 : 403, 93 + 41 * (i % 4), 215, 35}));
                EXPECT_EQ(Form5Kanri4Jikoshindan::GetTitle(id), QString::fromUtf8(titles[i]));
            }
            for (const char* b : {"Prev", "Next", "Back"})
                EXPECT_TRUE(r.withId(QString::fromLatin1(b))) << b;
        }
    }
    // Each entry opens its test page; Prev, Next and Back keep the level.
    const struct {
        // The id that is touched, and below it the move the board records for it: the page code,
        // then the test's item or the level. The 2 is the Maintenance level the page is opened
        // with here; a page left at Master records 1.
        const char* touch;
        const char* move;
    } moves[] = {{"00", "moveToShosai 53 00"}, {"05", "moveToShosai 53 05"},
        {"07", "moveToShosai 53 07"}, {"Prev", "moveToMenu 50 mode 2"},
        {"Next", "moveToMenu 46 mode 2"}, {"Back", "moveToMenu 24 mode 2"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.touch);
        // The board keeps its moves from one page to the next, and the comparison below wants
        // exactly one.
        board.moves.clear();
        open([](QObject* p) { return new Form5Kanri4Jikoshindan(p, MenuModes::Maintenance); });
        touchAndWaitForMove(QString::fromLatin1(m.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(m.move)});
    }
}

TEST_F(SelfTestTest, ThePagesOpenOnlyAtTheirLevel)
{
    struct Case {
        int code;
        MenuModes::MenuMode level;
        bool built;
    };
    const Case cases[] = {{52, MenuModes::Normal, false}, {52, MenuModes::Master, true},
        {53, MenuModes::Normal, false}, {53, MenuModes::Master, true},
        {57, MenuModes::Master, false}, {57, MenuModes::Maintenance, true}};
    // The pages must be registered before PageRegistry::create can build any of them by code.
    registerMaintenancePages();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.level));
        PageRegistry::PageArgs args;
        args.mode = c.level;
        args.item = QStringLiteral("00");
        // The level is set here as well as in the arguments because the test page's constructor,
        // as openTest calls it, is given no level.
        Form4Settei0MenuBase::StaticMenuMode = c.level;
        QObject* screen = PageRegistry::create(c.code, &board, args);
        // A page refused at this level comes back as null, and deleting null below does nothing.
        EXPECT_EQ(screen != nullptr, c.built);
        delete screen;
        // Drops the drawings of the page just deleted, so that they cannot be read as those of a
        // later page.
        vellum.drain();
    }
}

TEST_F(SelfTestTest, TheDeviceLinesFollowTheFilesAndASwipeStaysOk)
{
    // The magnetic reader's socket has to be open before the swipes further down are sent to it.
    CardModuleTestAccess::reopenMagServer();
    struct Case {
        bool ic;
        bool finger;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ic) + std::to_string(c.finger));
        // Both files are removed first because the case before may have left them, and their
        // presence is what is being tested.
        QFile::remove(root.path(QStringLiteral("/tmp/iccard.status")));
        QFile::remove(root.path(QStringLiteral("/tmp/FINGER_OK")));
        // An empty file is enough: only its existence counts, as the arbitrary content of
        // FINGER_OK below shows too.
        if (c.ic)
            root.writeFile(QStringLiteral("/tmp/iccard.status"), "");
        if (c.finger)
            root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "anything");
        const SentRequest r = openTest("02");
        // The magnetic line is NG in all four cases, since it has no file to follow and no card
        // has been swiped yet.
        EXPECT_EQ(resultLines(r),
            (QStringList{c.ic ? "ICカードリーダー：ＯＫ" : "ICカードリーダー：ＮＧ",
                "磁気カードリーダー：ＮＧ",
                c.finger ? "指静脈ユニット：ＯＫ" : "指静脈ユニット：ＮＧ"}));
    }
    // Any swipe, even one with a wrong check character, shows the reader works.
    ASSERT_TRUE(sendCardMessage(CardMessage::MagSocketPath,
        CardMessage::writeMagCard(CardMessage::MagResultCheckError, "0000001001")));
    // value(1) is the magnetic line, and gives an empty string instead of failing hard if the page
    // drew fewer lines.
    EXPECT_EQ(resultLines(nextDrawing()).value(1), QStringLiteral("磁気カードリーダー：ＯＫ"));
    // At the next drawing the other lines are read again; the swipe stays seen.
    root.writeFile(QStringLiteral("/tmp/iccard.status"), "");
    ASSERT_TRUE(sendCardMessage(CardMessage::MagSocketPath,
        CardMessage::writeMagCard(CardMessage::MagResultGood, "0000001001")));
    EXPECT_EQ(resultLines(nextDrawing()),
        (QStringList{
            "ICカードリーダー：ＯＫ", "磁気カードリーダー：ＯＫ", "指静脈ユニット：ＯＫ"}));
    CardModuleTestAccess::closeMagServer();
}

TEST_F(SelfTestTest, TheNetworkKeypadStartsWithTheSelectedInterfacesAddress)
{
    // One field a line: the interfaces, then address, mask and state of the wired one, then the
    // same three of the wireless one. The reader goes by position, so an absent value must keep
    // its blank line.
    const QByteArray bothUp = "eth0 "
                              "wlan0\n192.168.1.10\n255.255.255.0\nup\n10.0.0.20\n255.255.0."
                              "0\nup\n-64\n192.168.1.1\n\n";
    // The wired fields are blank while the wireless ones are filled. With the wired interface
    // selected the keypad must stay unset and not borrow 10.0.0.20.
    const QByteArray noEthAddress = "wlan0\n\n\n\n10.0.0.20\n255.255.0.0\nup\n-64\n192.168.1.1\n\n";
    struct Case {
        const char* name;
        int wireless;
        QByteArray status; // empty: no status file
        QList<int> values;
    };
    const Case cases[] = {
        {"wired", 0, bothUp, {192, 168, 1, 10}},
        {"wireless selected", 1, bothUp, {10, 0, 0, 20}},
        {"empty address: unset", 0, noEthAddress, {-1, -1, -1, -1}},
        {"initialising: 0.0.0.0", 0, QByteArray(), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This setting alone decides which address is taken; the first two cases differ in nothing
        // else.
        setSettingRow(QStringLiteral("無線LAN"), c.wireless);
        // Without the removal the last case would still see the file of the case before. A missing
        // file gives four zeros, a blank address four times -1.
        QFile::remove(root.path(QStringLiteral("/var/tmp/network.status")));
        if (!c.status.isEmpty())
            root.writeFile(QStringLiteral("/var/tmp/network.status"), c.status);
        openTest("03");
        EXPECT_EQ(page()->getValuesForTest(), c.values);
    }
}

TEST_F(SelfTestTest, APingRunShowsFiveVerdictsAndAShortOrUnsetAddressPingsNothing)
{
    root.writeFile(QStringLiteral("/var/tmp/network.status"),
        "eth0\n192.168.1.10\n255.255.255.0\nup\n\n\n\n-64\n192.168.1.1\n\n");
    setSettingRow(QStringLiteral("無線LAN"), 0);
    // One line for each ping, 0 for a reply and 1 for none. The first run uses up 0 1 0 0 1 and
    // the second the five zeros after it, which is why the result ends with five OKs.
    root.writeFile(QStringLiteral("/sim/ping.replies"), "0\n1\n0\n0\n1\n0\n0\n0\n0\n0\n");
    openTest("03");
    // Ping, and Enter like it: each a run of five rounds.
    for (const char* key : {"Ping", "Enter"}) {
        SCOPED_TRACE(key);
        root.clearCalls();
        vellum.touch(QString::fromLatin1(key));
        // The fifth call is recorded before its verdict is in, so the wait also asks for the page
        // to be active again; otherwise the next key would be touched during the run.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return callsOf(QStringLiteral("ping ")) == 5 && page()->isActive(); },
            kPatienceMs));
        EXPECT_EQ(callsOf(QStringLiteral("ping -c 1 -W 2 192.168.1.10")), 5);
    }
    // The second run started again from "Ping… ".
    EXPECT_EQ(page()->pingResult(), QStringLiteral("Ping… OK. OK. OK. OK. OK. "));

    // A short entry: the NG sound and no program.
    root.clearCalls();
    // Four clicks show that all four touches have arrived before the calls are counted. A count of
    // no pings would otherwise pass simply for being taken too early.
    QSignalSpy clicks(label, &MyLabel::clicked);
    for (const char* k : {"Sel3x4_C", "Sel3x4_1", "Sel3x4_0", "Ping"})
        vellum.touch(QString::fromLatin1(k));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 4; }, kPatienceMs));
    EXPECT_EQ(callsOf(QStringLiteral("Chirpd 4 ")), 1);
    // The prefix has no space after it here, so a ping with any arguments at all would be caught.
    EXPECT_EQ(callsOf(QStringLiteral("ping")), 0);

    // No address of the terminal: all four octets unset, nothing to ping.
    root.writeFile(QStringLiteral("/var/tmp/network.status"), "wlan0\n\n\n\n\n\n\n\n\n\n");
    openTest("03");
    // The rest of the test means something only if the keypad really starts unset, so it stops
    // here if not.
    ASSERT_EQ(page()->getValuesForTest(), (QList<int>{-1, -1, -1, -1}));
    root.clearCalls();
    QSignalSpy unsetClicks(label, &MyLabel::clicked);
    vellum.touch(QStringLiteral("Ping"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsetClicks.count() == 1; }, kPatienceMs));
    EXPECT_EQ(callsOf(QStringLiteral("Chirpd 4 ")), 1);
    EXPECT_EQ(callsOf(QStringLiteral("ping")), 0);
}

TEST_F(SelfTestTest, TheFiveVerdictsAreThoseOfTheRounds)
{
    root.writeFile(QStringLiteral("/var/tmp/network.status"),
        "eth0\n192.168.1.10\n255.255.255.0\nup\n\n\n\n-64\n192.168.1.1\n\n");
    setSettingRow(QStringLiteral("無線LAN"), 0);
    // The verdicts form a pattern with no symmetry, NG OK NG NG OK, so a swapped, lost or repeated
    // round would show.
    root.writeFile(QStringLiteral("/sim/ping.replies"), "1\n0\n1\n1\n0\n");
    openTest("03");
    vellum.touch(QStringLiteral("Ping"));
    QStringList shown;
    // Reads drawings until the fifth verdict is on the line. None of the shorter lines ends in
    // "NG. NG. OK. ", so the loop cannot stop early.
    while (shown.isEmpty() || !shown.last().endsWith(QStringLiteral("NG. NG. OK. "))) {
        const SentRequest r = nextDrawing();
        // A drawing that never came parses to no steps; without this check the loop would go on
        // waiting for it.
        ASSERT_FALSE(r.steps.isEmpty());
        const QStringList lines = resultLines(r);
        // Drawings without a ping line are passed over, so only the growth of that line is
        // collected.
        if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("Ping")))
            shown << lines.first();
        // Six lines are expected, the bare start and five verdicts. The bound ends the test if the
        // awaited ending never appears.
        ASSERT_LT(shown.size(), 10);
    }
    EXPECT_EQ(shown.mid(0, 6),
        (QStringList{"Ping… ", "Ping… NG. ", "Ping… NG. OK. ", "Ping… NG. OK. NG. ",
            "Ping… NG. OK. NG. NG. ", "Ping… NG. OK. NG. NG. OK. "}));
}

TEST_F(SelfTestTest, ThePrinterLineFollowsTheDeviceAndTheTestPrintNeedsTheDevice)
{
    {
        // The block ends the printer's life before a directory is made at the same path below.
        ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer.ok());
        EXPECT_EQ(resultLines(openTest("04")), QStringList{"プリンター：ＯＫ"});
        vellum.touch(QStringLiteral("Prn_0"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return printer.selfTests() == 1; }, kPatienceMs));
    }
    // There, but not to be opened (held by another program): OK, yet the test
    // print sounds NG and prints nothing.
    QDir().mkpath(root.path(QStringLiteral("/dev/usb/lp0")));
    // A directory cannot be opened for writing but does exist, so this shows that the line goes by
    // existence while the test print needs the device to open.
    EXPECT_EQ(resultLines(openTest("04")), QStringList{"プリンター：ＯＫ"});
    root.clearCalls();
    vellum.touch(QStringLiteral("Prn_0"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return callsOf(QStringLiteral("Chirpd 4 ")) == 1; }, kPatienceMs));
    // The path is a directory by now, so it is removed as one; with nothing left there the line
    // turns to NG.
    QDir(root.path(QStringLiteral("/dev/usb/lp0"))).removeRecursively();
    EXPECT_EQ(resultLines(openTest("04")), QStringList{"プリンター：ＮＧ"});
}

TEST_F(SelfTestTest, TheOutputsToggleTheInputRedrawsAndLeavingSwitchesThemOff)
{
    XSystem::getInstance();
    EXPECT_EQ(resultLines(openTest("05")), (QStringList{"入力 ：ON", "出力1：OFF", "出力2：OFF"}));
    vellum.touch(QStringLiteral("Gpio_0"));
    EXPECT_EQ(resultLines(nextDrawing()), (QStringList{"入力 ：ON", "出力1：ON", "出力2：OFF"}));
    EXPECT_EQ(gpio(249), QStringLiteral("1"));
    vellum.touch(QStringLiteral("Gpio_1"));
    EXPECT_EQ(resultLines(nextDrawing()), (QStringList{"入力 ：ON", "出力1：ON", "出力2：ON"}));
    vellum.touch(QStringLiteral("Gpio_0"));
    EXPECT_EQ(resultLines(nextDrawing()), (QStringList{"入力 ：ON", "出力1：OFF", "出力2：ON"}));
    EXPECT_EQ(gpio(249), QStringLiteral("0"));
    // The input changes: the ticker's event redraws with it.
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio248/value"), "1\n");
    EXPECT_EQ(resultLines(nextDrawing()).value(0), QStringLiteral("入力 ：OFF"));
    delete board.screen;
    // Cleared because the page is gone: the pointer would otherwise dangle for whatever uses the
    // board next.
    board.screen = nullptr;
    EXPECT_EQ(gpio(249), QStringLiteral("0"));
    EXPECT_EQ(gpio(250), QStringLiteral("0"));
}

TEST_F(SelfTestTest, TheTelephoneRelayIsFaxAtOpeningModemOnTel1AndFaxOnLeaving)
{
    // Overwrites the 0 from SetUp, so that the 0 read after opening proves the page has set the
    // relay itself.
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio44/value"), "1\n");
    const SentRequest opened = openTest("06");
    EXPECT_EQ(gpio(44), QStringLiteral("0"));
    EXPECT_TRUE(textsOf(opened).contains(QStringLiteral("FAX")));
    vellum.touch(QStringLiteral("Tel_1"));
    EXPECT_TRUE(textsOf(nextDrawing()).contains(QStringLiteral("モデム")));
    EXPECT_EQ(gpio(44), QStringLiteral("1"));
    vellum.touch(QStringLiteral("Tel_0"));
    EXPECT_TRUE(textsOf(nextDrawing()).contains(QStringLiteral("FAX")));
    EXPECT_EQ(gpio(44), QStringLiteral("0"));
    // Puts the relay at the modem once more, as leaving from FAX would prove nothing about the
    // switch back.
    vellum.touch(QStringLiteral("Tel_1"));
    // The drawing is not examined, but waiting for it makes sure the touch has been handled before
    // the level is read.
    nextDrawing();
    EXPECT_EQ(gpio(44), QStringLiteral("1"));
    touchAndWaitForMove(QStringLiteral("_BG_Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 52 mode 1")});
    EXPECT_EQ(gpio(44), QStringLiteral("0"));
}

TEST_F(SelfTestTest, TheKernelLogIsSearchedForEachDevicesMessage)
{
    const QStringList allOk = {"有線ＬＡＮ：ＯＫ", "無線ＬＡＮ：ＯＫ", "ＲＴＣ：ＯＫ",
        "ＥＥＰーＲＯＭ：ＯＫ", "ＳＤカード：ＯＫ"};
    // Together the cases fix how the log is searched: the messages are matched with their exact
    // capitals, and anywhere in the text, even in the middle of other words such as
    // /dev/mmcblk0p1.
    struct Case {
        const char* name;
        QByteArray log; // empty: the stand-in's own start-up log
        QStringList lines;
    };
    const Case cases[] = {
        {"start-up log", QByteArray(), allOk},
        {"another case",
            "KS8851 SPI0.0: ETH0: up\nrs9110: firmware version: 1\nREGISTERED DS1337 AS RTC1\n"
            "512 BYTE 24C04 EEPROM (WRITABLE)\nMMCBLK0\n",
            {"有線ＬＡＮ：ＮＧ", "無線ＬＡＮ：ＮＧ", "ＲＴＣ：ＮＧ", "ＥＥＰーＲＯＭ：ＮＧ",
                "ＳＤカード：ＮＧ"}},
        {"inside other words",
            "xx ks8851 spi0.0: eth0:yy RS9110: Firmware Version:x registered ds1337 as rtc1z "
            "a512 byte 24c04 EEPROM (writable)b /dev/mmcblk0p1",
            allOk},
        {"nothing", "booted\n",
            {"有線ＬＡＮ：ＮＧ", "無線ＬＡＮ：ＮＧ", "ＲＴＣ：ＮＧ", "ＥＥＰーＲＯＭ：ＮＧ",
                "ＳＤカード：ＮＧ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file brings back the default start-up log, which the first case relies on.
        QFile::remove(root.path(QStringLiteral("/sim/dmesg.out")));
        if (!c.log.isEmpty())
            root.writeFile(QStringLiteral("/sim/dmesg.out"), c.log);
        EXPECT_EQ(resultLines(openTest("07")), c.lines);
    }
}

TEST_F(SelfTestTest, AHangingKernelLogIsJudgedAtItsBoundUnderTheHeartbeatPass)
{
    // The two messages are put out before the program hangs. They must still count when the wait
    // is given up, so the wired LAN and the SD card are OK and the other three NG.
    root.writeFile(QStringLiteral("/sim/dmesg.out"), "ks8851 spi0.0: eth0: up\nmmcblk0: p1\n");
    root.writeFile(QStringLiteral("/sim/dmesg.status"), "hang");
    // Shortens the wait for the hanging program to 400 ms.
    Form5Kanri4Shosai::setKernelLogWaitMs(400);
    // The log is read while the page opens, so the watcher has to exist before openTest.
    HeartbeatWatcher watcher;
    EXPECT_EQ(resultLines(openTest("07")),
        (QStringList{"有線ＬＡＮ：ＯＫ", "無線ＬＡＮ：ＮＧ", "ＲＴＣ：ＮＧ", "ＥＥＰーＲＯＭ：ＮＧ",
            "ＳＤカード：ＯＫ"}));
    EXPECT_TRUE(watcher.sawPass());
    // The pass has to be given back once the long step is over, not merely taken.
    EXPECT_FALSE(heartbeatHeld());
}

TEST_F(SelfTestTest, APingRoundThatHangsRunsUnderTheHeartbeatPassAndEveryRoundMovesTheHeartbeat)
{
    root.writeFile(QStringLiteral("/var/tmp/network.status"),
        "eth0\n192.168.1.10\n255.255.255.0\nup\n\n\n\n-64\n192.168.1.1\n\n");
    setSettingRow(QStringLiteral("無線LAN"), 0);
    // The first round hangs and counts as NG; the four after it answer, which shows that one
    // hanging ping does not end the run.
    root.writeFile(QStringLiteral("/sim/ping.replies"), "hang\n0\n0\n0\n0\n");
    openTest("03");
    // Made after the page has opened, so that only the ticks of the ping run are counted.
    HeartbeatWatcher watcher;
    vellum.touch(QStringLiteral("Ping"));
    // The sign after "Ping" is a single ellipsis character and not three dots, so each full stop
    // belongs to one verdict: five of them mean five finished rounds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page()->pingResult().count(QLatin1Char('.')) == 5 && page()->isActive(); },
        20000));
    EXPECT_EQ(page()->pingResult(), QStringLiteral("Ping… NG. OK. OK. OK. OK. "));
    EXPECT_TRUE(watcher.sawPass());
    // Once after each program and once after each pause.
    EXPECT_GE(watcher.ticks(), 2 * Form5Kanri4Shosai::PingRounds);
}

TEST_F(SelfTestTest, TheDisplayTestShowsTheSixScreensThenBlinksTheBacklight)
{
    openTest("00");
    HeartbeatWatcher watcher;
    vellum.touch(QStringLiteral("Start"));
    QStringList pictures;
    while (pictures.size() < 6) {
        const SentRequest r = nextDrawing();
        ASSERT_FALSE(r.items.isEmpty());
        // Only the part of the file name after its last underscore is kept, which is enough to
        // tell the six screens apart and leaves the folder out of the comparison.
        pictures << r.items.first().filename.section(QLatin1Char('_'), -1);
        // No touch area while the screens run.
        EXPECT_TRUE(r.touchAreas().size() == 1 && r.touchAreas().first().id.isEmpty());
    }
    EXPECT_EQ(
        pictures, (QStringList{"白.png", "黒.png", "赤.png", "青.png", "緑.png", "写真.png"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return callsOf(QStringLiteral("hvx_backlight on")) == 1; }, kPatienceMs));
    // The order counts as well as the number: off first, then on, and nothing after that.
    EXPECT_EQ(root.calls().filter(QStringLiteral("hvx_backlight")),
        (QStringList{"hvx_backlight off", "hvx_backlight on"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->isActive(); }, kPatienceMs));
    // Six screens, the backlight going off and its coming on make eight steps.
    EXPECT_GE(watcher.ticks(), 8) << "the heartbeat moves at every step";
}

TEST_F(SelfTestTest, LeavingTheDisplayTestAtAnyStepLeavesTheBacklightOn)
{
    // Pauses long enough that the page is mostly left at the step aimed at;
    // a busy machine may let it go one further, which changes nothing below.
    Form5Kanri4Shosai::setPauseMs(200);
    // Left on each of the six screens, then while the backlight is off.
    for (int step = 0; step <= 6; ++step) {
        SCOPED_TRACE(step);
        openTest("00");
        // Cleared before the start, so the one "on" counted below belongs to this run or to
        // leaving it.
        root.clearCalls();
        vellum.touch(QStringLiteral("Start"));
        if (step < 6) {
            // Reads step + 1 drawings: for step 0 the first screen alone, for step 5 all six.
            for (int shown = 0; shown <= step; ++shown)
                ASSERT_FALSE(nextDrawing().items.isEmpty());
        } else {
            // Switching the backlight off is awaited through the program's call, as the six
            // screens have no further drawing to mark it.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return callsOf(QStringLiteral("hvx_backlight off")) == 1; }, kPatienceMs));
        }
        // Deleting the page is the leaving under test; what it must do for the backlight has to be
        // done by the time delete returns.
        delete board.screen;
        board.screen = nullptr;
        const QStringList backlight = root.calls().filter(QStringLiteral("hvx_backlight"));
        // With no call at all the index is -1, for which value() gives an empty string, so the
        // check fails with a message instead of crashing.
        EXPECT_EQ(backlight.value(backlight.size() - 1), QStringLiteral("hvx_backlight on"))
            << backlight.join('|').toStdString();
        // One "on" is expected even when the page is left on a screen, before the backlight was
        // ever switched off.
        EXPECT_EQ(callsOf(QStringLiteral("hvx_backlight on")), 1);
        EXPECT_EQ(gpio(40), QStringLiteral("1"));
    }
    // A whole run on a new page: no step of a page left earlier comes in
    // between, and the page left afterwards touches the backlight no more.
    openTest("00");
    root.clearCalls();
    vellum.touch(QStringLiteral("Start"));
    // Waits for the page to be active again as well, so that it is deleted after a finished run
    // and not in its last step.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return callsOf(QStringLiteral("hvx_backlight on")) == 1 && page()->isActive(); },
        20000));
    delete board.screen;
    board.screen = nullptr;
    // Read after the deletion: a second "on" here would mean that leaving a finished run still
    // switches the backlight.
    EXPECT_EQ(root.calls().filter(QStringLiteral("hvx_backlight")),
        (QStringList{"hvx_backlight off", "hvx_backlight on"}));
    EXPECT_EQ(gpio(40), QStringLiteral("1"));
}

TEST_F(SelfTestTest, TheSoundTestPlaysBothOutputsAndTheBuzzer)
{
    openTest("01");
    root.clearCalls();
    vellum.touch(QStringLiteral("Snd_In"));
    vellum.touch(QStringLiteral("Snd_Out"));
    vellum.touch(QStringLiteral("Snd_Beep"));
    // The three touches are sent without waiting in between. The buzzer's is the last, so its call
    // serves as the sign that the two sounds before it have been asked for.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return callsOf(QStringLiteral("Chirpd 4 128")) == 1; }, kPatienceMs));
    EXPECT_EQ(callsOf(QStringLiteral("hvx_play_sound")), 2)
        << root.calls().join('\n').toStdString();
}
