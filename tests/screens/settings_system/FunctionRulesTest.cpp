// The rules of the lunch-box, inquiry and print settings and of the clock
// screen's menu editor as tables: entries per mode and their greying, the
// order window and day-count checks, the menu choice, its preview and the
// seven stored the clock screen reads back.
#include "BentoRules.h"
#include "ClockRules.h"
#include "Form4Settei3Bento.h"
#include "Form4Settei4SyokaiInsatsu.h"
#include "Form4Settei5TokeiMenu.h"
#include "InquiryPrintRules.h"
#include "ModeGuard.h"
#include "TokeiMenuRules.h"
#include "XSystem.h"

#include <gtest/gtest.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// An empty text gives an empty list, which the tables below use for "nothing chosen" and "nothing
// stored".
QStringList ids(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Entry {
    const char* id;
    const char* title;
    int x, y;
};

// Compares position by position, so the order of the entries counts as well as their content.
void expectItems(const QList<Form4Settei0MenuBase::MenuItem>& got, const QList<Entry>& want)
{
    // This must stop the helper when the sizes differ, since the loop reads the actual list at the
    // expected list's indexes. It leaves only this function; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want.at(i).id);
        EXPECT_EQ(got.at(i).id, QString::fromLatin1(want.at(i).id));
        EXPECT_EQ(got.at(i).title, U(want.at(i).title));
        EXPECT_EQ(got.at(i).x, want.at(i).x);
        EXPECT_EQ(got.at(i).y, want.at(i).y);
    }
}

} // namespace

TEST(FunctionRules, LunchBoxEntriesAndTheirGreying)
{
    // Entries stand in two columns, at x 40 and 422, with rows 41 apart from 70 down.
    expectItems(BentoRules::items(),
        {{"00", "弁当受付時間帯1", 40, 70}, {"01", "弁当受付時間帯2", 40, 111},
            {"02", "弁当受付時間帯3", 40, 152}, {"03", "弁当受付時間帯4", 40, 193},
            {"04", "弁当受付日数", 422, 70}, {"05", "弁当締切前データ送信", 422, 111},
            {"06", "食券の印刷", 422, 152}, {"07", "食券2枚印刷", 422, 193},
            {"08", "食券用紙切れ時の処理", 422, 234}, {"09", "食券のフォーマット", 422, 275}});
    for (int n = 0; n <= 9; ++n) {
        const QString id = QStringLiteral("0%1").arg(n);
        SCOPED_TRACE(n);
        EXPECT_TRUE(BentoRules::isEnabledItem(id, true));
        // With ticket printing off the last three entries, 07 to 09, are greyed. 06, the printing
        // switch itself, stays enabled so that it can be turned on again.
        EXPECT_EQ(BentoRules::isEnabledItem(id, false), n < 7);
        EXPECT_EQ(BentoRules::isOrderWindow(id), n < 4);
    }
    EXPECT_FALSE(BentoRules::ticketPrintOn(0));
    EXPECT_TRUE(BentoRules::ticketPrintOn(1));
    EXPECT_TRUE(BentoRules::ticketPrintOn(2)) << "above 0 is on";
    EXPECT_FALSE(BentoRules::ticketPrintOn(-1));
    // An id without an entry comes back as its own title.
    EXPECT_EQ(Form4Settei3Bento::GetTitle(QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(Form4Settei3Bento::GetTitle(QStringLiteral("09")), U("食券のフォーマット"));
    // The picture of 09 has a second placeholder for the setting, while that of 04 varies only by
    // its first.
    EXPECT_EQ(BentoRules::backgroundPattern(QStringLiteral("09")),
        U("../Parts/設定系/弁当/背景_%1_設定%2.png"));
    EXPECT_EQ(
        BentoRules::backgroundPattern(QStringLiteral("04")), U("../Parts/設定系/弁当/背景_%1.png"));
}

TEST(FunctionRules, AnOrderWindowMayNotRunPastMidnight)
{
    // Times are minutes since midnight. 660 to 660 is allowed, as only an end before the start is
    // refused; 1320 to 60 would be 22:00 to 1:00 the next day. 0 to 1439 spans the whole day, and
    // an unset pair of -1 passes because both ends are equal.
    const struct {
        int start, end;
        bool refused;
    } cases[] = {
        {660, 660, false}, {660, 659, true}, {1320, 60, true}, {0, 1439, false}, {-1, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end);
        EXPECT_EQ(BentoRules::crossesMidnight(c.start, c.end), c.refused);
    }
}

TEST(FunctionRules, InquiryAndPrintEntriesPerMode)
{
    const QList<Entry> basic = {{"00", "シフト確認", 40, 70}, {"01", "個人別届出", 40, 111},
        {"02", "個人別勤務照会", 40, 152}, {"03", "個人別実績照会", 40, 193},
        {"04", "日別勤務照会", 40, 234}, {"05", "日別勤務エラー照会", 40, 275},
        {"06", "アラート照会", 40, 316}, {"07", "データ照会日数", 422, 70},
        {"08", "修正データの入力範囲", 422, 111}, {"09", "個人別勤務照会印刷", 422, 152},
        {"10", "個人別実績照会印刷", 422, 193}, {"11", "日別勤務照会印刷", 422, 234},
        {"12", "日別勤務エラー照会印刷", 422, 275}, {"13", "アラート照会印刷", 422, 316}};
    // In Velto the stamp entries 20 to 23 replace the work inquiries and their printing, and the
    // day counts and the daily error inquiry are absent, so the rows move up.
    const QList<Entry> velto = {{"00", "シフト確認", 40, 70}, {"20", "個人別打刻照会", 40, 111},
        {"03", "個人別実績照会", 40, 152}, {"21", "日別打刻照会", 40, 193},
        {"06", "アラート照会", 40, 234}, {"22", "個人別打刻照会印刷", 422, 70},
        {"10", "個人別実績照会印刷", 422, 111}, {"23", "日別打刻照会印刷", 422, 152},
        {"13", "アラート照会印刷", 422, 193}};
    expectItems(InquiryPrintRules::itemsFor(XSystem::Basic), basic);
    expectItems(InquiryPrintRules::itemsFor(XSystem::Cloud), basic);
    expectItems(InquiryPrintRules::itemsFor(XSystem::Velto), velto);
    // A print entry depends on the switch of the inquiry it prints. Entries that are not for
    // printing, such as 00 or 07, give an empty name.
    const struct {
        const char* id;
        const char* switchName;
    } prints[] = {{"09", "個人別勤務照会"}, {"10", "個人別実績照会"}, {"11", "日別勤務照会"},
        {"12", "日別勤務エラー照会"}, {"13", "アラート照会"}, {"22", "個人別打刻照会"},
        {"23", "日別打刻照会"}, {"00", ""}, {"07", ""}, {"20", ""}};
    for (const auto& p : prints) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(InquiryPrintRules::switchOf(QString::fromLatin1(p.id)), U(p.switchName));
    }
    EXPECT_EQ(InquiryPrintRules::switches().size(), 7);
    EXPECT_TRUE(InquiryPrintRules::switchOn(1));
    // This differs from the menu candidates, where a value of 2 also counts as on; the two checks
    // cannot be exchanged.
    EXPECT_FALSE(InquiryPrintRules::switchOn(2)) << "only exactly 1";
    EXPECT_FALSE(InquiryPrintRules::switchOn(0));
    EXPECT_FALSE(InquiryPrintRules::switchOn(-1));
    EXPECT_EQ(Form4Settei4SyokaiInsatsu::GetTitle(QStringLiteral("23")), U("日別打刻照会印刷"));
    EXPECT_EQ(Form4Settei4SyokaiInsatsu::GetTitle(QStringLiteral("14")), QStringLiteral("14"));
}

TEST(FunctionRules, TheTwoDayCountsBoundEachOther)
{
    // The entered value belongs to the given id and the other value to its counterpart. Entry 07
    // may not fall below 08 (9 against 10 is refused) and 08 may not exceed 07 (31 against 30 is
    // refused). Equal values pass both ways, and an id outside the pair, such as 09, is not
    // checked at all.
    const struct {
        const char* id;
        int entered, other;
        const char* message; // empty: kept
    } cases[] = {
        {"07", 9, 10, "修正データの入力範囲を下回っています。"},
        {"07", 10, 10, ""},
        {"07", 30, 10, ""},
        {"08", 31, 30, "データ照会日数を超えています。"},
        {"08", 30, 30, ""},
        {"08", 0, 30, ""},
        {"07", 0, 0, ""},
        {"09", 1, 99, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.entered << " vs " << c.other);
        EXPECT_EQ(
            InquiryPrintRules::crossCheckMessage(QString::fromLatin1(c.id), c.entered, c.other),
            U(c.message));
    }
    // Each of the two entries names the other's setting row, the one its value is compared with.
    EXPECT_EQ(InquiryPrintRules::otherOf(QStringLiteral("07")), U("修正データの入力範囲"));
    EXPECT_EQ(InquiryPrintRules::otherOf(QStringLiteral("08")), U("データ照会日数"));
}

TEST(FunctionRules, MenuCandidatesPerMode)
{
    // Eight candidates per mode, in two columns with rows 41 apart. Velto keeps the ids 02 and 04
    // but gives them the stamp titles, so an id alone does not tell the title.
    const struct {
        XSystem::_xmode mode;
        QList<Entry> candidates;
    } cases[] = {
        {XSystem::Basic,
            {{"02", "個人別勤務照会", 25, 100}, {"03", "個人別実績照会", 25, 141},
                {"04", "日別勤務照会", 25, 182}, {"08", "アラート個人", 25, 223},
                {"09", "アラートグループ", 25, 264}, {"00", "打刻履歴", 245, 100},
                {"05", "お弁当", 245, 141}, {"07", "シフト確認", 245, 182}}},
        {XSystem::Cloud,
            {{"02", "個人別勤務照会", 25, 100}, {"03", "個人別実績照会", 25, 141},
                {"04", "日別勤務照会", 25, 182}, {"08", "アラート個人", 25, 223},
                {"09", "アラートグループ", 25, 264}, {"00", "打刻履歴", 245, 100},
                {"06", "通信", 245, 141}, {"07", "シフト確認", 245, 182}}},
        {XSystem::Velto,
            {{"02", "個人別打刻照会", 25, 100}, {"03", "個人別実績照会", 25, 141},
                {"04", "日別打刻照会", 25, 182}, {"08", "アラート個人", 25, 223},
                {"09", "アラートグループ", 25, 264}, {"00", "打刻履歴", 245, 100},
                {"06", "通信", 245, 141}, {"07", "シフト確認", 245, 182}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        expectItems(TokeiMenuRules::candidates(c.mode), c.candidates);
        // GetTitle takes no mode, so the current one has to be set around it. The menu button 01
        // has a title although it is not among the candidates.
        ModeGuard guard(c.mode);
        EXPECT_EQ(Form4Settei5TokeiMenu::GetTitle(QStringLiteral("01")), U("メニュー"));
        EXPECT_EQ(Form4Settei5TokeiMenu::GetTitle(QStringLiteral("10")), QStringLiteral("10"));
    }
    // Only 02 and 04 change their switch with the mode. 08 and 09 share one switch, and 00, 05 and
    // 06 have none, shown by the empty name.
    const struct {
        const char* id;
        XSystem::_xmode mode;
        const char* switchName;
    } switches[]
        = {{"02", XSystem::Basic, "個人別勤務照会"}, {"02", XSystem::Velto, "個人別打刻照会"},
            {"04", XSystem::Cloud, "日別勤務照会"}, {"04", XSystem::Velto, "日別打刻照会"},
            {"03", XSystem::Velto, "個人別実績照会"}, {"07", XSystem::Basic, "シフト確認"},
            {"08", XSystem::Basic, "アラート照会"}, {"09", XSystem::Velto, "アラート照会"},
            {"00", XSystem::Basic, ""}, {"05", XSystem::Basic, ""}, {"06", XSystem::Cloud, ""}};
    for (const auto& s : switches) {
        SCOPED_TRACE(testing::Message() << s.id << " mode " << s.mode);
        EXPECT_EQ(TokeiMenuRules::switchOf(QString::fromLatin1(s.id), s.mode), U(s.switchName));
    }
    EXPECT_TRUE(TokeiMenuRules::switchOn(2)) << "above 0 is on here";
    EXPECT_FALSE(TokeiMenuRules::switchOn(0));
    EXPECT_FALSE(TokeiMenuRules::switchOn(-1));
}

TEST(FunctionRules, PreviewToSlotsAsTheExamplesShow)
{
    // A button fills one slot and the log five: 0 followed by four times -1. So "08 00 01" puts 8
    // in slot 0, the log in slots 1 to 5 and the menu button in slot 6. "00 01" puts the menu
    // button in slot 5 and leaves slot 6 empty.
    const struct {
        const char* preview;
        QList<int> stored;
    } cases[] = {
        {"02 03 07 01", {2, 3, 7, 1, -1, -1, -1}},
        {"02 03 04 08 09 07 01", {2, 3, 4, 8, 9, 7, 1}},
        {"00 08 01", {0, -1, -1, -1, -1, 8, 1}},
        {"08 00 01", {8, 0, -1, -1, -1, -1, 1}},
        {"00 01", {0, -1, -1, -1, -1, 1, -1}},
        {"01", {1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        // Starts as the opposite of what is expected, so the check fails if slotsOf does not set
        // it.
        bool fits = false;
        const QList<int> stored = TokeiMenuRules::slotsOf(ids(c.preview), &fits);
        EXPECT_EQ(stored, c.stored);
        EXPECT_TRUE(fits);

        // Back again: the stored stored load as this preview.
        const QStringList saved = TokeiMenuRules::idsOfSlots(stored);
        // The choice is derived from the saved ids themselves and so has the same members, which
        // makes the preview keep the stored order.
        const QStringList preview = TokeiMenuRules::preview(saved, TokeiMenuRules::choiceOf(saved));
        EXPECT_EQ(preview, ids(c.preview));
        EXPECT_EQ(TokeiMenuRules::slotsOf(preview), stored);

        // The clock screen's column draws the preview's order, the menu
        // button at the bottom.
        QStringList drawn;
        const QList<ClockRules::MenuSlot> column
            = ClockRules::menuColumn([&](int s) { return stored.value(s, -1); }, false);
        // Entries without a picture are not buttons and are left out. The value is padded to two
        // digits, 8 becoming "08", to match the ids.
        for (const ClockRules::MenuSlot& m : column)
            if (!m.picture.isEmpty())
                drawn << QStringLiteral("%1").arg(m.value, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(drawn, ids(c.preview));
        // The column ends with the menu button at y 302 whichever slot holds it, even slot 0 when
        // it stands alone.
        EXPECT_EQ(column.last().value, 1);
        EXPECT_EQ(column.last().y, 20 + 47 * 6);
    }
}

TEST(FunctionRules, APreviewThatLeavesNoSlotForTheMenuButtonDoesNotFit)
{
    // Seven slots must hold everything, with the log counting as five. "02 00 01" needs 1 + 5 + 1
    // = 7 and just fits. "02 00 03 01" would need eight, and so would the seven buttons with the
    // menu button. A preview that does not end with the menu button is turned down whatever its
    // length.
    const struct {
        const char* preview;
        bool fits;
    } cases[] = {
        {"02 03 00 01", false}, // 打刻履歴 third: its five stored end the column
        {"02 00 03 01", false},
        {"00 02 03 01", false},
        {"02 00 01", true},
        {"02 03 04 08 09 07 05 01", false}, // seven besides the menu button
        {"02 01 03", false}, // stored elsewhere with the menu button inside
        {"02 03", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        bool fits = true;
        TokeiMenuRules::slotsOf(ids(c.preview), &fits);
        EXPECT_EQ(fits, c.fits);
    }
}

TEST(FunctionRules, StoredSlotsOutsideTheButtonsAreSkippedOnLoading)
{
    // Only values that are button numbers survive: -1, 10, -5 and 99 are dropped without leaving a
    // gap. 0 is the log and must not be mistaken for an empty slot.
    EXPECT_EQ(TokeiMenuRules::idsOfSlots({2, -1, 10, 0, -5, 99, 1}), ids("02 00 01"));
    EXPECT_EQ(TokeiMenuRules::idsOfSlots({-1, -1, -1, -1, -1, -1, -1}), QStringList());
    // No stored order: only the menu button.
    EXPECT_EQ(TokeiMenuRules::preview({}, {}), ids("01"));
}

TEST(FunctionRules, ChoiceLimits)
{
    // The list is changed in place and the result tells what happened. A new button goes to the
    // end, so the list keeps the order of choosing. A button already chosen is taken out even at
    // the limit of six. A refusal leaves the list as it was.
    const struct {
        const char* name;
        const char* before;
        const char* tapped;
        TokeiMenuRules::Choice choice;
        const char* after;
    } cases[] = {
        {"a first button", "", "02", TokeiMenuRules::Chosen, "02"},
        {"the sixth button", "02 03 04 08 09", "07", TokeiMenuRules::Chosen, "02 03 04 08 09 07"},
        {"a seventh is refused", "02 03 04 08 09 07", "05", TokeiMenuRules::Refused,
            "02 03 04 08 09 07"},
        {"a chosen one is unchosen at the limit", "02 03 04 08 09 07", "04",
            TokeiMenuRules::Unchosen, "02 03 08 09 07"},
        {"one beside the log", "00", "08", TokeiMenuRules::Chosen, "00 08"},
        {"a second beside the log is refused", "00 08", "02", TokeiMenuRules::Refused, "00 08"},
        {"the log beside one", "08", "00", TokeiMenuRules::Chosen, "08 00"},
        {"the log beside two is refused", "08 02", "00", TokeiMenuRules::Refused, "08 02"},
        {"the log unchosen", "00 08", "00", TokeiMenuRules::Unchosen, "08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList selected = ids(c.before);
        EXPECT_EQ(TokeiMenuRules::choose(&selected, QString::fromLatin1(c.tapped)), c.choice);
        EXPECT_EQ(selected, ids(c.after));
    }
}

TEST(FunctionRules, ThePreviewKeepsTheStoredOrderUntilTheChoiceChanges)
{
    // The choice is compared with the saved buttons by members, not by order: "02 07" still yields
    // the stored "07 02 01". Once a member is added or missing, the order of choosing takes over
    // and 01 is put at the end. An unchanged choice keeps even a misplaced menu button, which is
    // why storing has to check for it.
    const struct {
        const char* name;
        const char* saved;
        const char* selected;
        const char* preview;
    } cases[] = {
        {"unchanged: the stored order", "07 02 01", "07 02", "07 02 01"},
        {"unchanged, chosen in another order", "07 02 01", "02 07", "07 02 01"},
        {"one more: the order of choosing", "07 02 01", "02 07 03", "02 07 03 01"},
        {"one less", "07 02 03 01", "02 07", "02 07 01"},
        {"nothing stored", "", "04", "04 01"},
        {"a stored menu button in the middle stays there", "02 01 03", "02 03", "02 01 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TokeiMenuRules::preview(ids(c.saved), ids(c.selected)), ids(c.preview));
    }
}

TEST(FunctionRules, MovesOfTheMarkedButton)
{
    enum Op { Up, Down, Delete };
    // The cases are independent, as each starts from 02 03 04 01. 04 may not go down because it
    // would change places with the menu button, which has to stay last.
    const struct {
        const char* name;
        Op op;
        const char* mark;
        bool allowed;
        const char* after;
    } cases[] = {
        {"up", Up, "03", true, "03 02 04 01"},
        {"up the first", Up, "02", false, "02 03 04 01"},
        {"up the menu button", Up, "01", false, "02 03 04 01"},
        {"up nothing marked", Up, "", false, "02 03 04 01"},
        {"down", Down, "02", true, "03 02 04 01"},
        {"down the one above the menu button", Down, "04", false, "02 03 04 01"},
        {"down the menu button", Down, "01", false, "02 03 04 01"},
        {"down a mark no longer shown", Down, "08", false, "02 03 04 01"},
        {"down nothing marked", Down, "", false, "02 03 04 01"},
        {"delete", Delete, "03", true, "02 04 01"},
        {"delete the menu button", Delete, "01", false, "02 03 04 01"},
        {"delete nothing marked", Delete, "", false, "02 03 04 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList sorted = ids("02 03 04 01");
        const QString mark = QString::fromLatin1(c.mark);
        // The three operations share one form: they edit the list through the pointer and return
        // whether the move was allowed. The list is compared after refusals too, since it must
        // then be untouched.
        const bool allowed = c.op == Up ? TokeiMenuRules::moveUp(&sorted, mark)
            : c.op == Down              ? TokeiMenuRules::moveDown(&sorted, mark)
                                        : TokeiMenuRules::remove(&sorted, mark);
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(sorted, ids(c.after));
    }
    // The menu button is not part of the choice and is dropped, while the order of the rest is
    // kept.
    EXPECT_EQ(TokeiMenuRules::choiceOf(ids("03 02 01")), ids("03 02"));
}

TEST(FunctionRules, PreviewPlaces)
{
    // A button takes 34 and the log 208, so what follows a log at 80 starts at 80 + 208 = 288.
    // Without a log the menu button stands at 284 however few buttons precede it. In the two log
    // cases it stands at 322, directly below the entry before it: 288 + 34, or 114 + 208.
    const struct {
        const char* preview;
        QList<int> ys;
        QList<bool> logs;
    } cases[] = {
        {"01", {284}, {false}},
        {"02 03 04 08 09 07 01", {80, 114, 148, 182, 216, 250, 284},
            {false, false, false, false, false, false, false}},
        {"00 08 01", {80, 288, 322}, {true, false, false}},
        {"08 00 01", {80, 114, 322}, {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        QList<int> ys;
        QList<bool> logs;
        for (const TokeiMenuRules::Place& p : TokeiMenuRules::previewPlaces(ids(c.preview))) {
            ys << p.y;
            logs << p.log;
        }
        EXPECT_EQ(ys, c.ys);
        EXPECT_EQ(logs, c.logs);
    }
}
