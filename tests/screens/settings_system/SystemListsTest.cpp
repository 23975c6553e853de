// The three system settings lists on the screen test bed: their bars per
// operating mode with values and greying, the ring of Prev and Next, and
// where a touch on a bar or a value leads.
#include "Form4Settei1System1.h"
#include "Form4Settei2System2.h"
#include "Form4Settei8System3.h"
#include "SystemScreenSupport.h"

namespace
{

// An entry as a list should show it. The id is the two digits that name it in touch ids, x and y
// belong to the caption bar, and expectBars derives the value box's place from them. The enabled
// flag settles both the expected grey and whether the entry can be touched.
struct Bar {
    const char* id;
    const char* title;
    int x, y;
    bool enabled;
};

// The names carry the page numbers but the values count from 0, so a failure trace prints page 2
// for Page44.
enum Page { Page25, Page27, Page44 };

// Returns the lists through their common base, so one table can run over all three pages. The mode
// given here is the access level, not the operating mode, which ModeGuard sets.
Form4Settei0MenuBase* makeList(Page page, QObject* parent, MenuModes::MenuMode mode)
{
    switch (page) {
    case Page25:
        return new Form4Settei1System1(parent, mode);
    case Page27:
        return new Form4Settei2System2(parent, mode);
    case Page44:
        return new Form4Settei8System3(parent, mode);
    }
    // Reached only by a value outside the enum; the switch returns for all three pages.
    return nullptr;
}

} // namespace

class SystemListsTest : public SystemScreenTest
{
protected:
    // The fixture's open deletes the previous screen, keeps the new one's drawing in first and
    // empties board.moves, so a loop can call this again and again without results leaking from
    // one case into the next. The lambda may capture by reference because open runs it before
    // returning.
    Form4Settei0MenuBase* openList(Page page, MenuModes::MenuMode mode = MenuModes::Normal)
    {
        return open<Form4Settei0MenuBase>(
            [&](QObject* parent) { return makeList(page, parent, mode); });
    }
    // The caption bar and the value box of each entry as drawn first, and
    // nothing else with a bar's look.
    void expectBars(const QList<Bar>& bars)
    {
        // The whole list has to arrive as a single request. A failed ASSERT leaves this helper but
        // not the test that called it.
        ASSERT_EQ(first.size(), 1);
        const SentRequest& r = first.first();
        int drawnBars = 0;
        // The search below would miss an entry too many, so the bars are counted by their picture
        // as well. Greyed captions count too: they keep the white bar and differ in text colour
        // and touch id.
        for (const SentItem& i : r.items)
            drawnBars += i.filename == U("../Parts/設定系/説明付/バー通常白.png") ? 1 : 0;
        EXPECT_EQ(drawnBars, bars.size());
        for (const Bar& b : bars) {
            SCOPED_TRACE(b.id);
            const SentItem* caption = nullptr;
            const SentItem* value = nullptr;
            for (const SentItem& i : r.items) {
                // Items are found by place and width, not by id, because a greyed entry has none.
                // For an entry at x 40 the caption covers 40 to 254, and the value box starts at
                // 259 after a gap of 4.
                if (i.x == b.x && i.y == b.y && i.w == 215)
                    caption = &i;
                if (i.x == b.x + 219 && i.y == b.y && i.w == 121)
                    value = &i;
            }
            ASSERT_TRUE(caption);
            ASSERT_TRUE(value);
            EXPECT_EQ(caption->label.text, U(b.title));
            // An r of 133 marks grey text. Comparing it with the negated flag checks both
            // directions: a disabled entry must be grey and an enabled one must not be.
            EXPECT_EQ(caption->label.r == QLatin1String("133"), !b.enabled);
            EXPECT_EQ(value->label.r == QLatin1String("133"), !b.enabled);
            // The first character of a touch id is the screen digit, so mid(1) leaves Bar04 for a
            // caption and 04 for its value. A disabled entry must leave nothing.
            EXPECT_EQ(caption->id.mid(1), b.enabled ? QStringLiteral("Bar") + b.id : QString());
            EXPECT_EQ(value->id.mid(1), b.enabled ? QString::fromLatin1(b.id) : QString());
        }
    }
};

TEST_F(SystemListsTest, EachListShowsItsEntriesPerModeWithTheDisabledOnesGreyAndUntouchable)
{
    // With the interval notice off and the reboot on, page 44 has one greyed entry, 01, while 04
    // stays enabled.
    setSettingRow(U("インターバル通知機能"), 0);
    setSettingRow(U("リブート機能"), 1);
    const QList<Bar> page25Basic = {{"00", "出勤日替時刻", 40, 70, true},
        {"01", "退勤日替時刻", 40, 111, true}, {"02", "外出再入日替時刻", 40, 152, true},
        {"03", "事由日替時刻", 40, 193, true}, {"04", "出勤モード", 40, 234, true},
        {"05", "退勤モード", 40, 275, true}, {"06", "出勤無効時間帯", 40, 316, true},
        {"07", "時計画面", 422, 70, true}, {"08", "時計表示", 422, 111, true},
        {"09", "タッチ選択優先", 422, 152, true}, {"10", "タッチ選択優先秒数", 422, 193, true},
        {"11", "時計画面に戻る時間", 422, 234, true}, {"12", "第1画面に戻る秒数", 422, 275, true},
        {"13", "出退勤打刻エラー処理", 422, 316, true}};
    // Velto leaves out 00 to 03 and 13. The remaining entries keep their ids but close up, so 04
    // moves to the first place and 11 opens the right column.
    const QList<Bar> page25Velto = {{"04", "出勤モード", 40, 70, true},
        {"05", "退勤モード", 40, 111, true}, {"06", "出勤無効時間帯", 40, 152, true},
        {"07", "時計画面", 40, 193, true}, {"08", "時計表示", 40, 234, true},
        {"09", "タッチ選択優先", 40, 275, true}, {"10", "タッチ選択優先秒数", 40, 316, true},
        {"11", "時計画面に戻る時間", 422, 70, true}, {"12", "第1画面に戻る秒数", 422, 111, true}};
    const QList<Bar> page27Basic = {{"00", "タッチ音量", 40, 70, true},
        {"01", "ブザー音量", 40, 111, true}, {"02", "内部スピーカー音量", 40, 152, true},
        {"03", "カード読取OK音", 40, 193, true}, {"04", "カード読取NG音", 40, 234, true},
        {"05", "出勤音", 40, 275, true}, {"06", "退勤音", 40, 316, true},
        {"07", "バックライト点灯時間", 422, 70, true}, {"08", "二重打刻有効秒数", 422, 111, true},
        {"09", "二重事由有効秒数", 422, 152, true}, {"10", "複数区分選択", 422, 193, false},
        {"11", "複数区分選択有効秒数", 422, 234, false}, {"12", "作業別時間集計", 422, 275, true},
        {"13", "視覚障がい者対応", 422, 316, true}};
    // Indexes 0 to 11 are the ids 00 to 11, the two greyed ones included. Velto has no 12, and 13
    // moves up into its place at y 275.
    QList<Bar> page27Velto = page27Basic.mid(0, 12);
    page27Velto << Bar{"13", "視覚障がい者対応", 422, 275, true};
    const QList<Bar> page44 = {{"00", "インターバル通知機能", 40, 70, true},
        {"01", "インターバル時間", 40, 111, false}, {"02", "打刻表示", 40, 152, true},
        {"03", "リブート機能", 40, 193, true}, {"04", "リブート時間帯", 40, 234, true}};
    // The bars are held by reference, so the lists above must outlive this table.
    const struct {
        XSystem::_xmode mode;
        Page page;
        const QList<Bar>& bars;
        const char* title;
    } cases[] = {
        {XSystem::Basic, Page25, page25Basic, "システム初期設定1"},
        {XSystem::Cloud, Page25, page25Basic, "システム初期設定1"},
        {XSystem::Velto, Page25, page25Velto, "システム初期設定1"},
        {XSystem::Basic, Page27, page27Basic, "システム初期設定2"},
        {XSystem::Cloud, Page27, page27Basic, "システム初期設定2"},
        {XSystem::Velto, Page27, page27Velto, "システム初期設定2"},
        {XSystem::Basic, Page44, page44, "システム初期設定3"},
        {XSystem::Velto, Page44, page44, "システム初期設定3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " page " << c.page);
        // Set before the list is opened, since the drawing checked below is the one made on
        // opening.
        ModeGuard mode(c.mode);
        openList(c.page);
        expectBars(c.bars);
        EXPECT_TRUE(textsOf(first).contains(U(c.title)));
        // A newly opened list starts its request with New and Clear; a redraw after a touch starts
        // with Clear and Past, as the bar test below expects.
        EXPECT_EQ(first.first().steps.mid(0, 2), (QStringList{"New", "Clear"}));
    }
}

TEST_F(SystemListsTest, BarsShowTheStoredValuesAsTheirKeyTypesWriteThem)
{
    // Times are stored as minutes of the day: 300 is 5 * 60, shown as 05:00. A mode band takes two
    // rows, and 480 with 600 becomes 08:00～10:00 in one value box.
    setSettingRow(U("出勤日替時刻"), 300);
    setSettingRow(U("出勤モード(開始)"), 480);
    setSettingRow(U("出勤モード(終了)"), 600);
    setSettingRow(U("タッチ音量"), 3);
    setSettingRow(U("カード読取OK音"), 2);
    // For a sound entry -1 is a real choice, the buzzer, and not a missing value.
    setSettingRow(U("カード読取NG音"), -1);
    // Needed for the hour's case: with the reboot switched off, entry 04 of page 44 is greyed and
    // has no touch id for lastWithId to find.
    setSettingRow(U("リブート機能"), 1);
    setSettingRow(U("リブート時間帯"), 180);
    const struct {
        Page page;
        const char* id;
        const char* value;
    } cases[] = {
        {Page25, "00", "05:00"},
        {Page25, "04", "08:00～10:00"},
        {Page25, "06", "--:--～--:--"},
        {Page27, "00", "大"},
        {Page27, "03", "チャイム2"},
        {Page27, "04", "ﾌﾞｻﾞｰ"},
        // The hour as its editor shows it, not the stored minutes.
        {Page44, "04", "3時"},
        {Page44, "03", "有効"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + " " + c.id);
        openList(c.page);
        // The pointer leads into first, which the next openList replaces, so it must not be kept
        // beyond this turn.
        const SentItem* value = lastWithId(first, QString::fromLatin1(c.id));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->label.text, U(c.value));
    }
}

TEST_F(SystemListsTest, PrevAndNextWalkTheRingAndBackLeadsToTheTopMenu)
{
    // Pages 25, 27 and 44 lead to each other in that order. Before 25 comes 40, and after 44 comes
    // 30 in Basic but 32 in Cloud and Velto. The lists are opened as Master, which the moves
    // report as mode 1, instead of with openList's default of Normal.
    const struct {
        XSystem::_xmode mode;
        Page page;
        const char* touch;
        const char* move;
    } cases[] = {
        {XSystem::Basic, Page25, "Prev", "moveToMenu 40 mode 1"},
        {XSystem::Basic, Page25, "Next", "moveToMenu 27 mode 1"},
        {XSystem::Basic, Page27, "Prev", "moveToMenu 25 mode 1"},
        {XSystem::Basic, Page27, "Next", "moveToMenu 44 mode 1"},
        {XSystem::Basic, Page44, "Prev", "moveToMenu 27 mode 1"},
        {XSystem::Basic, Page44, "Next", "moveToMenu 30 mode 1"},
        {XSystem::Cloud, Page44, "Next", "moveToMenu 32 mode 1"},
        {XSystem::Velto, Page44, "Next", "moveToMenu 32 mode 1"},
        {XSystem::Velto, Page44, "Prev", "moveToMenu 27 mode 1"},
        {XSystem::Basic, Page25, "Back", "moveToMenu 24 mode 1"},
        {XSystem::Basic, Page27, "Back", "moveToMenu 24 mode 1"},
        {XSystem::Basic, Page44, "Back", "moveToMenu 24 mode 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "mode " << c.mode << " page " << c.page << " " << c.touch);
        ModeGuard mode(c.mode);
        // The access level the list was opened with goes on with every move.
        openList(c.page, MenuModes::Master);
        tap(QString::fromLatin1(c.touch));
        // Comparing the whole list also fails on a second move caused by the same touch.
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
        // After a move the board must no longer hold the list that asked for it.
        EXPECT_EQ(board.screen, nullptr);
    }
}

TEST_F(SystemListsTest, ValuesOpenTheirEditorOrTheSoundPicker)
{
    // Both switches are on because 01 and 04 of page 44 carry touch ids only while enabled.
    setSettingRow(U("リブート機能"), 1);
    setSettingRow(U("インターバル通知機能"), 1);
    // On page 27 the ids 03 to 06 go to the sound picker, page 29, and the others to the editor,
    // page 28. The cases 02, 03, 06 and 07 stand on both sides of each border.
    const struct {
        Page page;
        const char* touch;
        const char* move;
    } cases[] = {
        {Page25, "00", "moveToShosai 26 00"},
        {Page25, "13", "moveToShosai 26 13"},
        {Page27, "00", "moveToShosai 28 00"},
        {Page27, "02", "moveToShosai 28 02"},
        {Page27, "03", "moveToShosai 29 03"},
        {Page27, "06", "moveToShosai 29 06"},
        {Page27, "07", "moveToShosai 28 07"},
        {Page27, "13", "moveToShosai 28 13"},
        {Page44, "01", "moveToShosai 45 01"},
        {Page44, "04", "moveToShosai 45 04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + " " + c.touch);
        openList(c.page);
        tap(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
    }
}

TEST_F(SystemListsTest, ABarSelectsItsEntryAndShowsItsExplanation)
{
    // The prefix makes the difference: Bar05 selects the entry, while a bare 05 would be its value
    // and open the editor.
    const struct {
        Page page;
        const char* bar;
        const char* picture;
    } cases[] = {
        {Page25, "Bar05", "../Parts/設定系/システム1/説明_退勤モード.png"},
        {Page27, "Bar13", "../Parts/設定系/システム2/説明_視覚障がい者対応.png"},
        {Page44, "Bar03", "../Parts/設定系/システム3/説明_リブート機能.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        openList(c.page);
        tap(QString::fromLatin1(c.bar));
        // Opening has already read the first drawing, so this holds just the redraw caused by the
        // touch.
        const QList<SentRequest> r = drawn();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        QStringList pictures;
        for (const SentItem& i : r.first().images())
            pictures << i.filename;
        EXPECT_TRUE(pictures.contains(U(c.picture))) << pictures.join('|').toStdString();
        EXPECT_TRUE(pictures.contains(U("../Parts/設定系/説明付/バー選択赤.png")));
        // Selecting stays on the page; no move may be asked for.
        EXPECT_TRUE(board.moves.isEmpty());
    }
}

TEST_F(SystemListsTest, Page44GreysTheTimeAndTheHourByTheirSwitches)
{
    const struct {
        const char* name;
        QList<QPair<const char*, int>> rows; // -2: row removed
        bool intervalTime, rebootHour;
    } cases[] = {
        {"both off", {{"インターバル通知機能", 0}, {"リブート機能", 0}}, false, false},
        {"both on", {{"インターバル通知機能", 1}, {"リブート機能", 1}}, true, true},
        {"only 1 counts as on", {{"インターバル通知機能", 2}, {"リブート機能", 1}}, false, true},
        {"missing switches are off", {{"インターバル通知機能", -2}, {"リブート機能", -2}}, false,
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows outlast a case, so each case sets or removes both switches and does not rely on
        // what the one before left. The value 2 shows that the test for on is equality with 1, not
        // being nonzero.
        for (const auto& r : c.rows) {
            if (r.second == -2)
                dropSettingRow(U(r.first));
            else
                setSettingRow(U(r.first), r.second);
        }
        openList(Page44);
        const QStringList ids = idsOf(first);
        // The value and its caption bar are looked up separately, as contains compares whole ids:
        // 01 does not match Bar01. Both must lose their touch together.
        EXPECT_EQ(ids.contains(QStringLiteral("01")), c.intervalTime);
        EXPECT_EQ(ids.contains(QStringLiteral("Bar01")), c.intervalTime);
        EXPECT_EQ(ids.contains(QStringLiteral("04")), c.rebootHour);
        EXPECT_EQ(ids.contains(QStringLiteral("Bar04")), c.rebootHour);
        // The switches themselves stay touchable in all cases, otherwise one that is off could not
        // be turned on again here.
        EXPECT_TRUE(ids.contains(QStringLiteral("00")));
        EXPECT_TRUE(ids.contains(QStringLiteral("03")));
    }
}
