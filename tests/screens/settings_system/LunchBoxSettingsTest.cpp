// The lunch-box settings (pages 30 and 31) on the screen test bed: the
// ticket options greyed while tickets are not printed, the order window's
// check, the ticket layout's picture following the keypad before it is
// stored, and the ring.
#include "Form4Settei3Bento.h"
#include "Form4Settei3Shosai.h"
#include "Keypad.h"
#include "SystemScreenSupport.h"

// Runs the list and its editor from prepared setting rows and judges them by the drawn items, the
// rows after Enter and the recorded moves. The list tests look at which ids can be touched and
// where a tap leads. The editor tests type or choose a value, press Enter or Cancel, and then
// check that a refusal leaves the rows alone and that a save reports changeSettings before it
// returns to page 30.
class LunchBoxSettingsTest : public SystemScreenTest
{
protected:
    Form4Settei3Bento* openList()
    {
        return open<Form4Settei3Bento>(
            [](QObject* parent) { return new Form4Settei3Bento(parent, MenuModes::Normal); });
    }
    Form4Settei3Shosai* openEditor(const char* id)
    {
        return open<Form4Settei3Shosai>([&](QObject* parent) {
            return new Form4Settei3Shosai(parent, QString::fromLatin1(id));
        });
    }
};

TEST_F(LunchBoxSettingsTest, TicketOptionsAreGreyAndUntouchableWhileTicketsAreNotPrinted)
{
    const struct {
        const char* name;
        // The value -2 is never written to the row; it tells the loop to remove it. It cannot be
        // -1, which other tests here store as a real value.
        int ticketPrint; // -2: row removed
        bool options;
    } cases[] = {
        {"printing off", 0, false},
        {"printing on", 1, true},
        {"row missing", -2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing row has to give the same list as a row at 0: the options are grey.
        if (c.ticketPrint == -2)
            dropSettingRow(U("食券の印刷"));
        else
            setSettingRow(U("食券の印刷"), c.ticketPrint);
        openList();
        // A greyed entry has no touch area: a finger on it reaches nothing.
        const QStringList ids = idsOf(first);
        // The id is built by putting a 0 before n, which gives two digits only as long as n stays
        // below 10.
        for (int n = 0; n <= 9; ++n) {
            const QString id = QStringLiteral("0%1").arg(n);
            SCOPED_TRACE(n);
            // Entries 00 to 06 can be touched whatever the row says; 07, 08 and 09 follow ticket
            // printing. With printing off, n = 6 gives true and n = 7 gives false.
            const bool enabled = n < 7 || c.options;
            EXPECT_EQ(ids.contains(id), enabled);
            // An entry has two ids, for instance 07 and Bar07, and both have to come and go
            // together.
            EXPECT_EQ(ids.contains(QStringLiteral("Bar") + id), enabled);
        }
        // The missing touch area is one half of greying, the text colour the other. The layout
        // entry's label is looked up among the drawn texts, and a red part of 133 marks it as
        // grey. Colour parts are strings, hence the comparison with text.
        bool greyLayout = false;
        for (const SentItem& i : first.first().texts())
            greyLayout = greyLayout
                || (i.label.text == U("食券のフォーマット") && i.label.r == QLatin1String("133"));
        // With printing off this also proves that the label is still drawn, since a label left out
        // could not be found grey.
        EXPECT_EQ(greyLayout, !c.options);
    }
}

TEST_F(LunchBoxSettingsTest, RingAndEditor)
{
    // Entry 09 is one of the ticket options, so without this the last tap would find no touch
    // area.
    setSettingRow(U("食券の印刷"), 1);
    const struct {
        const char* touch;
        const char* move;
    } cases[] = {
        {"Prev", "moveToMenu 44 mode 0"},
        {"Next", "moveToMenu 32 mode 0"},
        {"Back", "moveToMenu 24 mode 0"},
        {"00", "moveToShosai 31 00"},
        {"09", "moveToShosai 31 09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touch);
        openList();
        tap(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
    }
}

TEST_F(LunchBoxSettingsTest, AnOrderWindowMayNotRunPastMidnight)
{
    // Eight digits are a start and an end of four each, stored as minutes since midnight: 11001100
    // becomes 11 * 60 = 660 twice. An end equal to the start is accepted; 10:59 is 659, one less
    // than 660, and is taken as running into the next day. 22:00 to 01:00 is 1320 to 60 and fails
    // in the same way.
    const struct {
        const char* name;
        const char* id;
        const char* setting;
        const char* keys;
        int start, end; // afterwards
        const char* message;
    } cases[] = {
        {"no length", "00", "弁当受付時間帯1", "11001100", 660, 660, ""},
        {"past midnight by a minute", "01", "弁当受付時間帯2", "11001059", -1, -1,
            "日付(午前零時)を跨ぐ設定はできません。"},
        {"22:00 to 01:00", "03", "弁当受付時間帯4", "22000100", -1, -1,
            "日付(午前零時)を跨ぐ設定はできません。"},
        {"a morning window", "02", "弁当受付時間帯3", "09001030", 540, 630, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U(c.setting);
        // A window is kept in two rows. Both start at -1, so that a refusal is seen to have
        // written neither of them.
        setSettingRow(name + U("(開始)"), -1);
        setSettingRow(name + U("(終了)"), -1);
        openEditor(c.id);
        type(c.keys);
        (void)drawn();
        // Leaves the beeps of the typed digits out of the count below.
        root.clearCalls();
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(name + U("(開始)")), c.start);
        EXPECT_EQ(settingValue(name + U("(終了)")), c.end);
        if (*c.message) {
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
            EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
            EXPECT_TRUE(board.moves.isEmpty());
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 30 mode 0"}));
        }
        // A refused pass ends with the message box still up, so the screen is removed before the
        // next editor is opened.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(LunchBoxSettingsTest, OtherEntriesAreStoredAfterTheRangeCheckAlone)
{
    // The first two cases type into the same entry: 14 lies within 0 to 31 and is stored, 45 does
    // not and leaves the 7 in place. The third types nothing and chooses with a key instead.
    const struct {
        const char* id;
        const char* setting;
        const char* keys;
        int after;
        const char* message;
    } cases[] = {
        {"04", "弁当受付日数", "14", 14, ""},
        {"04", "弁当受付日数", "45", 7, "入力可能範囲は0日～31日です。"},
        {"05", "弁当締切前データ送信", "", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.keys);
        // Set back in each pass; otherwise the 14 stored by the first case would still be there
        // where the second expects 7.
        setSettingRow(U("弁当受付日数"), 7);
        setSettingRow(U("弁当締切前データ送信"), 0);
        openEditor(c.id);
        // Wrapped in QLatin1String to compare the characters; == on two plain char pointers would
        // compare addresses.
        if (QLatin1String(c.id) == QLatin1String("05"))
            tap(QStringLiteral("Sel2_1"));
        type(c.keys);
        (void)drawn();
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(U(c.setting)), c.after);
        if (*c.message)
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
        else
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 30 mode 0"}));
    }
}

TEST_F(LunchBoxSettingsTest, TheLayoutPictureFollowsTheKeypadBeforeItIsStored)
{
    // The stored number counts from 0 and the picture names from 1, so a stored 2 has to open with
    // the picture for setting 3.
    setSettingRow(U("食券のフォーマット"), 2);
    openEditor("09");
    // Stops the test here if nothing was drawn, because first() on an empty list is not allowed.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first().items.first().filename,
        U("../Parts/設定系/弁当/背景_食券のフォーマット_設定3.png"));
    const struct {
        const char* key;
        const char* picture;
    } steps[] = {
        {"Sel3_0", "../Parts/設定系/弁当/背景_食券のフォーマット_設定1.png"},
        {"Sel3_1", "../Parts/設定系/弁当/背景_食券のフォーマット_設定2.png"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        tap(QString::fromLatin1(s.key));
        const QList<SentRequest> r = drawn();
        ASSERT_FALSE(r.isEmpty());
        // The redraw starts with the step New and has the picture as its first item, just as the
        // opening request has.
        EXPECT_EQ(r.first().steps.first(), QStringLiteral("New"));
        EXPECT_EQ(r.first().items.first().filename, U(s.picture));
        EXPECT_EQ(settingValue(U("食券のフォーマット")), 2) << "not stored yet";
    }
    // The last key tapped was Sel3_1, so a Cancel that stored would leave 1 in the row. No
    // changeSettings is reported either.
    tap(QStringLiteral("Cancel"));
    EXPECT_EQ(settingValue(U("食券のフォーマット")), 2);
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 30 mode 0")});

    // Chosen and stored.
    openEditor("09");
    // The same key as in the first step above, now followed by Enter: choice 0 replaces the stored
    // 2.
    tap(QStringLiteral("Sel3_0"));
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("食券のフォーマット")), 0);
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 30 mode 0"}));
}
