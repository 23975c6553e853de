// The inquiry and print settings (pages 32 and 33) on the screen test bed:
// both lists per mode with the print entries greyed by their inquiry, the
// two day counts checked against each other after the range, and the ring.
#include "Form4Settei4Shosai.h"
#include "Form4Settei4SyokaiInsatsu.h"
#include "Keypad.h"
#include "SystemScreenSupport.h"

// Sets the mode and the setting rows, opens the list or one entry's editor, taps by id and
// compares what comes out: the items drawn on opening, which are left in first, the rows
// afterwards and the moves the board recorded. Rows and mode have to be in place before a page is
// opened, since the expectations are about what opening drew from them. The last test goes the
// whole way round: list, editor, stored row, and a list opened anew.
class InquiryPrintSettingsTest : public SystemScreenTest
{
protected:
    Form4Settei4SyokaiInsatsu* openList()
    {
        return open<Form4Settei4SyokaiInsatsu>([](QObject* parent) {
            return new Form4Settei4SyokaiInsatsu(parent, MenuModes::Normal);
        });
    }
    Form4Settei4Shosai* openEditor(const char* id)
    {
        return open<Form4Settei4Shosai>([&](QObject* parent) {
            return new Form4Settei4Shosai(parent, QString::fromLatin1(id));
        });
    }
    // Gives the seven inquiry switches one value, so that the print entries turn on or off
    // together. A test that needs a single switch on starts from 0 and saves that one in the
    // editor.
    void setSwitches(int value)
    {
        for (const char* name : {"個人別勤務照会", "個人別実績照会", "日別勤務照会",
                 "日別勤務エラー照会", "アラート照会", "個人別打刻照会", "日別打刻照会"})
            setSettingRow(U(name), value);
    }
};

TEST_F(InquiryPrintSettingsTest, BothListsPerModeWithThePrintEntriesFollowingTheirInquiry)
{
    const struct {
        const char* name;
        XSystem::_xmode mode;
        int switches;
        // Compared as a whole list, so the drawing order counts too: Velto has 20 between 00 and
        // 03.
        QStringList touchable;
    } cases[] = {
        {"Basic, inquiries on", XSystem::Basic, 1,
            {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"}},
        {"Basic, inquiries off", XSystem::Basic, 0,
            {"00", "01", "02", "03", "04", "05", "06", "07", "08"}},
        {"Basic, a switch at 2 counts as off", XSystem::Basic, 2,
            {"00", "01", "02", "03", "04", "05", "06", "07", "08"}},
        {"Cloud is Basic's list", XSystem::Cloud, 1,
            {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"}},
        {"Velto, inquiries on", XSystem::Velto, 1,
            {"00", "20", "03", "21", "06", "22", "10", "23", "13"}},
        {"Velto, inquiries off", XSystem::Velto, 0, {"00", "20", "03", "21", "06"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to stand before openList(), because the mode decides which entries the page has. It
        // lives for one pass of the loop.
        ModeGuard mode(c.mode);
        setSwitches(c.switches);
        openList();
        QStringList values;
        // Entry ids are two characters long; the length drops the page's other areas, such as
        // Prev, Next and Back.
        for (const QString& id : idsOf(first))
            if (id.size() == 2)
                values << id;
        EXPECT_EQ(values, c.touchable);
        // Every entry is drawn, the greyed ones too.
        int bars = 0;
        for (const SentItem& i : first.first().items)
            bars += i.w == 215 && i.h == 40 ? 1 : 0;
        // The number of bars does not follow the switches. Basic with them off still draws 14
        // while 9 ids are touchable, which leaves 5 greyed; Velto draws 9, of which 5 stay
        // touchable.
        EXPECT_EQ(bars, c.mode == XSystem::Velto ? 9 : 14);
        EXPECT_TRUE(textsOf(first).contains(U("照会印刷設定")));
    }
}

TEST_F(InquiryPrintSettingsTest, PrevNextAndTheEditor)
{
    // Velto's entry 22 has a touch area only with the switches at 1; at 0 the tap on it below
    // would reach nothing.
    setSwitches(1);
    const struct {
        XSystem::_xmode mode;
        const char* touch;
        const char* move;
    } cases[] = {
        {XSystem::Basic, "Prev", "moveToMenu 30 mode 0"},
        {XSystem::Cloud, "Prev", "moveToMenu 44 mode 0"},
        {XSystem::Velto, "Prev", "moveToMenu 44 mode 0"},
        {XSystem::Basic, "Next", "moveToMenu 34 mode 0"},
        {XSystem::Velto, "Next", "moveToMenu 34 mode 0"},
        {XSystem::Basic, "Back", "moveToMenu 24 mode 0"},
        {XSystem::Basic, "07", "moveToShosai 33 07"},
        {XSystem::Velto, "22", "moveToShosai 33 22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.touch);
        ModeGuard mode(c.mode);
        openList();
        tap(QString::fromLatin1(c.touch));
        // The whole list is compared: one tap gives exactly one move, and nothing of the pass
        // before may be left in it.
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
    }
}

TEST_F(InquiryPrintSettingsTest, TheDayCountsAreCheckedAgainstEachOtherAfterTheRange)
{
    // Each limit itself is allowed. Against a correction range of 10, 9 inquiry days are refused
    // and 10 are stored; against 30 inquiry days, a range of 31 is refused and 30 is stored. C
    // empties the entry, which is told before any comparison.
    const struct {
        const char* name;
        const char* id;
        const char* keys;
        int inquiryDays, correctionRange; // afterwards
        const char* message; // empty: stored
    } cases[] = {
        {"inquiry days below the correction range", "07", "9", 30, 10,
            "修正データの入力範囲を下回っています。"},
        {"inquiry days equal to it", "07", "10", 10, 10, ""},
        {"correction range above the inquiry days", "08", "31", 30, 10,
            "データ照会日数を超えています。"},
        {"correction range equal to them", "08", "30", 30, 30, ""},
        {"an empty entry is refused first", "08", "C", 30, 10, "入力が不足しています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rows are written anew in each pass, because an accepted value stays: the second
        // case leaves 10 inquiry days, and the third expects 30.
        setSettingRow(U("データ照会日数"), 30);
        setSettingRow(U("修正データの入力範囲"), 10);
        openEditor(c.id);
        type(c.keys);
        (void)drawn();
        // Typing has made calls and drawings of its own. Both are dropped before Enter, so that
        // beeps() and shownTexts() tell about the save attempt alone.
        root.clearCalls();
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(U("データ照会日数")), c.inquiryDays);
        EXPECT_EQ(settingValue(U("修正データの入力範囲")), c.correctionRange);
        // An empty message starts with its terminating 0, so this branch is for refusals.
        if (*c.message) {
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
            EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
            EXPECT_TRUE(board.moves.isEmpty());
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 32 mode 0"}));
        }
        // The next pass starts without this editor and, after a refusal, without its open message
        // box. The pointer is cleared because it would otherwise point at a deleted screen.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(InquiryPrintSettingsTest, TheRangeMessageComesBeforeTheCrossCheck)
{
    // 修正データの入力範囲 bounded to 20 and データ照会日数 at 15: 25 breaks
    // both, and the row's own bounds are told.
    setSettingRowWithRange(U("データ照会日数"), 15, 0, 99);
    // The last two arguments are the row's lowest and highest value; they come back in the message
    // as 0 and 20 days.
    setSettingRowWithRange(U("修正データの入力範囲"), 10, 0, 20);
    openEditor("08");
    type("25");
    (void)drawn();
    tap(QStringLiteral("Enter"));
    const QStringList texts = shownTexts();
    EXPECT_TRUE(texts.contains(U("入力可能範囲は0日前まで～20日前までです。")))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(U("データ照会日数を超えています。")));
    EXPECT_EQ(settingValue(U("修正データの入力範囲")), 10);
}

TEST_F(InquiryPrintSettingsTest, ASwitchSavedOnTheEditorEnablesItsPrintEntry)
{
    // With all seven off, the one switch saved below is the only thing that can enable an entry.
    setSwitches(0);
    openList();
    EXPECT_FALSE(idsOf(first).contains(QStringLiteral("09")));
    openEditor("02");
    EXPECT_EQ(first.first().items.first().filename,
        U("../Parts/設定系/照会印刷/背景_個人別勤務照会.png"));
    tap(QStringLiteral("Sel2_1"));
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("個人別勤務照会")), 1);
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 32 mode 0"}));
    openList();
    EXPECT_TRUE(idsOf(first).contains(QStringLiteral("09")));
    // Entry 10 stays grey: saving one switch frees its own print entry and not its neighbour.
    EXPECT_FALSE(idsOf(first).contains(QStringLiteral("10")));
}
