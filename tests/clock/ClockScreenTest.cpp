// The clock screen as it is sent to the GUI server: the three designs, their
// buttons, the menu column, the clock and the information line.
#include "ClockTestSupport.h"
#include "DBBulletin.h"
#include "DBDakoku.h"

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Looks for the exact file at the exact position and returns the first match, or null. The pointer
// leads into r.items, so the request has to outlive it; the tests keep it in a local variable.
const SentItem* findPicture(const SentRequest& r, const QString& file, int x, int y)
{
    for (const SentItem& i : r.items)
        if (i.filename == file && i.x == x && i.y == y)
            return &i;
    return nullptr;
}

// The prefix is given without the screen digit that starts an id, so one prefix fits whichever
// screen drew the item.
int countIds(const SentRequest& r, const QString& prefix)
{
    int n = 0;
    for (const SentItem& i : r.items)
        if (i.id.mid(1).startsWith(prefix)) // behind the screen digit
            ++n;
    return n;
}

// A plain prefix test on the path, so the argument may go on into the file name, as the button
// counts below do.
int countPictures(const SentRequest& r, const QString& folder)
{
    int n = 0;
    for (const SentItem& i : r.items)
        if (i.filename.startsWith(folder))
            ++n;
    return n;
}

// Compares whole label texts and ignores sublabels. A text drawn as a sublabel has to be reached
// through the item whose label it belongs to.
const SentItem* findText(const SentRequest& r, const QString& text)
{
    for (const SentItem& i : r.items)
        if (i.label.text == text)
            return &i;
    return nullptr;
}

class ClockScreenTest : public ClockTest
{
protected:
    // Starts the clock screen, takes its first request as the drawing under test and then answers
    // it as ready. Settings, database rows and the time have to be in place before the call, since
    // the drawing is made from them.
    SentRequest startAndRead()
    {
        startClock(false);
        const SentRequest r = parseRequest(vellum.nextRequest());
        replyAndSettle("<gui><status>ready</status></gui>");
        return r;
    }
};

} // namespace

// The setting counts designs from 0 and the picture folders from 1, so design 2 has its background
// in 時計3. That design has no grid and four large buttons, while the others have as many button
// pictures as touch areas, 10 or 20. Two menu areas are expected in all three.
TEST_F(ClockScreenTest, EachDesignDrawsItsButtonsAndTouchAreas)
{
    struct Case {
        int design;
        int gridAreas;
        int gridButtons;
        int bigButtons;
    } cases[] = {{0, 10, 10, 0}, {1, 20, 20, 0}, {2, 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        setSettingRow(U("時計画面"), c.design);
        const SentRequest r = startAndRead();
        EXPECT_TRUE(findPicture(r, U("../Parts/時計/時計%1/背景.png").arg(c.design + 1), 0, 0));
        EXPECT_EQ(countIds(r, QStringLiteral("_BG_X")), c.gridAreas);
        EXPECT_EQ(countPictures(r, U("../Parts/時計/ボタン/ボタン")), c.gridButtons);
        EXPECT_EQ(countPictures(r, U("../Parts/時計/時計3/ボタン")), c.bigButtons);
        EXPECT_EQ(countIds(r, QStringLiteral("_BG_MENU_SC_")), 2);
        // Ends this round's screen and discards what it still sent, so that the next round reads
        // its own first request.
        clock.reset();
        vellum.drain();
    }
}

// Panels go on a grid of five columns, 105 apart from x 23, with rows at y 230 and 288. Position
// 0009 is column 4 of row 1, at 23 + 4 * 105 = 443, and _BG_X2_Y0 is position 0002. Disabled,
// restricted and empty buttons share one picture, so the caption tells them apart: an empty
// position has none.
TEST_F(ClockScreenTest, ButtonsShowWhetherTheyAreEmptyRestrictedSelectedOrDisabled)
{
    clockdb::addPanel(QStringLiteral("0000"), 1, U("出勤"));
    clockdb::addPanel(QStringLiteral("0001"), 2001, U("事由"), true);
    clockdb::addPanel(QStringLiteral("0002"), 102, U("退勤"));
    clockdb::addPanel(QStringLiteral("0009"), 602, U("次"));
    // The band runs from minute 480 to 600 and has to span the fixture's time, or the clock-in
    // button would not be drawn as disabled.
    setSettingRow(U("出勤無効時間帯(開始)"), 8 * 60);
    setSettingRow(U("出勤無効時間帯(終了)"), 10 * 60);
    startClock();
    // Drops what the start has sent, so that the request read next is the redraw caused by the
    // touch.
    vellum.drain();
    touch(QStringLiteral("_BG_X2_Y0")); // clock-out selected
    const SentRequest r = parseRequest(vellum.nextRequest());
    const QString b = U("../Parts/時計/ボタン/");
    struct Case {
        const char* name;
        int x, y;
        const char* picture;
        int captionColour; // -1 none
    } cases[] = {
        {"clock-in inside the disabled band", 23, 230, "ボタン禁止.png", 0},
        {"restricted", 128, 230, "ボタン禁止.png", 0},
        {"selected", 233, 230, "ボタン反転時.png", 255},
        {"empty position", 338, 230, "ボタン禁止.png", -1},
        {"next page", 443, 288, "ボタン次ページ.png", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SentItem* i = findPicture(r, b + U(c.picture), c.x, c.y);
        // Stops here when the picture is missing, because the lines below go through the pointer.
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->label.present, c.captionColour >= 0);
        if (c.captionColour >= 0)
            EXPECT_EQ(i->label.r, QString::number(c.captionColour));
    }
    const SentItem* selected = findPicture(r, b + U("ボタン反転時.png"), 233, 230);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->label.x, 233 + 52);
    EXPECT_EQ(selected->sublabel.x, 233 + 50) << "the pressed shadow";
}

// The drawn counterpart of the menu column rule: settings 2, 3 and 0 fill the places at y 20, 67
// and 114. Two ids are expected for three pictures, as the log box has none that starts like the
// buttons' ids.
TEST_F(ClockScreenTest, TheMenuColumnFollowsItsSlotSettings)
{
    const int slotsA[] = {2, 3, 0, -1, -1, -1, -1};
    for (int s = 0; s < 7; ++s)
        setSettingRow(U("時計画面メニュー%1").arg(s), slotsA[s]);
    const SentRequest r = startAndRead();
    EXPECT_TRUE(findPicture(r, U("../Parts/時計/ボタン/個人別勤務照会.png"), 575, 20));
    EXPECT_TRUE(findPicture(r, U("../Parts/時計/ボタン/個人別実績照会.png"), 575, 67));
    EXPECT_TRUE(findPicture(r, U("../Parts/時計/ボタン/枠ログ.png"), 575, 114));
    EXPECT_EQ(countIds(r, QStringLiteral("_BG_100")), 2);
}

// Format 0 is the 12-hour clock and format 1 the 24-hour one, which has no am or pm picture and
// stands 25 further right: the hour's last digit moves from 153 to 178, the minute's from 359 to
// 384. The hour has no leading zero, and midnight is 0 rather than 12. The colon is drawn in odd
// seconds and left out in even ones.
TEST_F(ClockScreenTest, TheClockShowsTheTimeInDigitPicturesForBothFormats)
{
    struct Case {
        const char* name;
        QDateTime now;
        int format;
        QStringList pictures; // "file@x,y"
        QStringList absent;
    } cases[] = {
        {"1:07 pm, no tens digit", at(13, 7, 1), 0,
            {"1.png@153,55", "0.png@276,55", "7.png@359,55", "pm.png@454,95", "コロン.png@235,52"},
            {"1.png@70,55"}},
        {"0:05 am", at(0, 5, 3), 0, {"0.png@153,55", "am.png@454,95"}, {}},
        {"9:05 in 24 hours, shifted", at(9, 5, 1), 1, {"9.png@178,55", "5.png@384,55"},
            {"am.png@454,95"}},
        {"even second: no colon", at(9, 5, 2), 1, {"9.png@178,55"}, {"コロン.png@260,52"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettingRow(U("時計表示"), c.format);
        // Set before the start, because the digits are read from the first drawing.
        HxClock::set(c.now);
        const SentRequest r = startAndRead();
        for (const QString& p : c.pictures) {
            // Splits an entry such as 1.png@153,55 into the file name and the numbers 153 and 55.
            const QString file = p.section(QLatin1Char('@'), 0, 0);
            const QStringList xy = p.section(QLatin1Char('@'), 1).split(QLatin1Char(','));
            EXPECT_TRUE(findPicture(r, U("../Parts/時計/時計1/") + file, xy[0].toInt(), xy[1].toInt()))
                << p.toStdString();
        }
        for (const QString& p : c.absent) {
            const QString file = p.section(QLatin1Char('@'), 0, 0);
            const QStringList xy = p.section(QLatin1Char('@'), 1).split(QLatin1Char(','));
            EXPECT_FALSE(findPicture(r, U("../Parts/時計/時計1/") + file, xy[0].toInt(), xy[1].toInt()))
                << p.toStdString();
        }
        clock.reset();
        vellum.drain();
    }
}

// Calls dispClockParts() twice within a second and once after it. One request has to come out of
// the three calls, and it must carry the date as well as begin and end with the expected steps.
TEST_F(ClockScreenTest, TheClockIsRedrawnOnceASecondOnTopOfTheSavedScreen)
{
    startClock();
    access->dispClockParts();
    access->dispClockParts();
    HxClock::advanceMs(1000);
    access->dispClockParts();
    const QString one = vellum.nextRequest();
    const SentRequest r = parseRequest(one);
    EXPECT_EQ(r.steps.first(), QStringLiteral("Past")) << "drawn over the saved screen";
    EXPECT_EQ(r.steps.mid(r.steps.size() - 2), (QStringList{"Copy", "Flash"}));
    EXPECT_TRUE(findText(r, U("2026/03/10 (火)")));
    // Nothing else was sent for the two calls within the second.
    EXPECT_TRUE(vellum.strayBeforeMarker(label).isEmpty());
}

TEST_F(ClockScreenTest, TheInformationLinePromptsForWhatComesNext)
{
    setSettingRow(U("時計画面"), 2);
    const SentRequest r = startAndRead();
    const SentItem* line = findText(r, U("区分を選択してください"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->filename, U("../Parts/時計/時計3/メッセージ.png"));
    EXPECT_EQ(line->x, 29);
    EXPECT_EQ(line->y, 124);
    EXPECT_EQ(line->label.r, QStringLiteral("132"));

    touch(QStringLiteral("_BG_102"));
    const SentRequest after = parseRequest(vellum.nextRequest());
    // The prompt depends on the reader the test runs with. An active finger module goes before the
    // card model, and with neither a finger module nor model 0 or 1 the text stays null and
    // nothing is compared.
    const QString want = FingerModule::isActive() ? U("認証装置に指を置いてください")
        : XSystem::getModel() == 0                ? U("カードをタッチしてください")
        : XSystem::getModel() == 1                ? U("カードを通してください")
                                                  : QString();
    if (!want.isEmpty())
        EXPECT_TRUE(findText(after, want));
}

// With room for 50000 stamps, 49800 unsent leave 200 places, which is level 5, and 50000 leave
// none, which is level 6. Setting the level is followed by returnPage(), and the request read
// after that is searched for the new prompt.
TEST_F(ClockScreenTest, TheStoreNearlyFullOrFullChangesThePrompt)
{
    struct Case {
        unsigned int unsent;
        const char* text;
    } cases[] = {
        {49800, "メモリーの残量が少なくなりました"},
        {50000, "打刻データ領域がいっぱいです"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        startClock();
        access->setCapacityLevelFor(c.unsent);
        clock->returnPage(nullptr, true);
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_TRUE(findText(r, U(c.text)));
        clock.reset();
        vellum.drain();
    }
}

// The empty second line of the bulletin must not keep the third from being drawn. A recent stamp
// is drawn as two items, the name with its category as sublabel and the date with its time.
TEST_F(ClockScreenTest, TheBulletinAndTheRecentStampsAreDrawn)
{
    DBBulletin::setBulletin(U("お知らせ"), U("一行目"), QString(), U("三行目"));
    DBDakoku::setDakokuLogLatest(U("山田太郎"), at(8, 55), U("出勤"));
    // Gives the log box the first menu place, at 575,20; the name's expected position is counted
    // from that corner.
    setSettingRow(U("時計画面メニュー0"), 0);
    const SentRequest r = startAndRead();
    const SentItem* title = findText(r, U("お知らせ"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->label.x, 155);
    EXPECT_EQ(title->label.y, 363);
    EXPECT_TRUE(findText(r, U("一行目")));
    EXPECT_TRUE(findText(r, U("三行目")));
    const SentItem* name = findText(r, U("山田太郎"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->label.x, 575 + 5);
    EXPECT_EQ(name->label.y, 20 + 28);
    EXPECT_EQ(name->sublabel.text, U("出勤"));
    // findText() compares whole labels, so the screen's full date 2026/03/10 is not mistaken for
    // this one.
    const SentItem* when = findText(r, QStringLiteral("03/10"));
    ASSERT_NE(when, nullptr);
    EXPECT_EQ(when->sublabel.text, QStringLiteral("08:55"));
}
