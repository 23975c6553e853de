// The clock-screen menu editor (page 34) on the screen test bed: the
// candidates greyed by their switches, the choice and its limits, the
// preview and its moves, and "Exec" storing all seven slots or none.
#include "Form4Settei5TokeiMenu.h"
#include "SystemScreenSupport.h"

namespace
{

// Empty parts are skipped, so an empty string gives an empty list and not a list holding one empty
// id. The step table of the move test relies on this when nothing is marked.
QStringList ids(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Work and stamp inquiries are both listed, because the mode decides which of the two a candidate
// follows.
const char* const kSwitches[] = {"シフト確認", "個人別勤務照会", "個人別実績照会", "日別勤務照会",
    "アラート照会", "個人別打刻照会", "日別打刻照会"};

// Reads the rows in slot order, straight from the settings and not from the editor. A row that
// does not exist shows up as -12345, which the missing-row test counts on.
QList<int> storedSlots()
{
    QList<int> out;
    for (int s = 0; s < 7; ++s)
        out << settingValue(QStringLiteral("時計画面メニュー%1").arg(s));
    return out;
}

} // namespace

class ClockMenuEditorTest : public SystemScreenTest
{
protected:
    // Starts from all switches on and seven empty slots (-1), so a test writes only what differs
    // from that.
    void SetUp() override
    {
        SystemScreenTest::SetUp();
        for (const char* name : kSwitches)
            setSettingRow(U(name), 1);
        setSlots({-1, -1, -1, -1, -1, -1, -1});
    }
    // Writes one row per value, starting at slot 0. A shorter list would leave the later rows as
    // they were, so callers pass all seven to rule out leftovers from an earlier case.
    void setSlots(const QList<int>& values)
    {
        for (int s = 0; s < values.size(); ++s)
            setSettingRow(QStringLiteral("時計画面メニュー%1").arg(s), values.at(s));
    }
    Form4Settei5TokeiMenu* openEditor()
    {
        return open<Form4Settei5TokeiMenu>(
            [](QObject* parent) { return new Form4Settei5TokeiMenu(parent, MenuModes::Normal); });
    }
    // The preview column of the last full drawing: ids top to bottom, with
    // their y and picture.
    struct Shown {
        QStringList ids;
        QList<int> ys;
        QStringList marked;
    };
    // Only requests whose first step is "New" count, and the result is started afresh at each of
    // them, so the last full drawing wins. Partial redraws are passed over. Without a full drawing
    // the lists come back empty.
    static Shown previewIn(const QList<SentRequest>& requests)
    {
        Shown out;
        for (const SentRequest& r : requests) {
            if (r.steps.value(0) != QLatin1String("New"))
                continue;
            out = Shown();
            for (const SentItem& i : r.items) {
                // The preview is recognised by its x of 530. Items without an id in that column
                // cannot be touched and are not buttons.
                if (i.x != 530 || i.id.isEmpty())
                    continue;
                // The sent id carries one leading character before the two-digit button id;
                // cutting it off makes the result comparable with the editor's own lists.
                out.ids << i.id.mid(1);
                out.ys << i.y;
                if (i.filename.contains(U("選択")))
                    out.marked << i.id.mid(1);
            }
        }
        return out;
    }
    // The candidates drawn chosen (red bars), in drawing order, from the
    // last request.
    static QStringList chosenIn(const QList<SentRequest>& requests)
    {
        // Unlike previewIn, this reads partial redraws too, since a tap on a candidate sends only
        // such a request. It returns titles, not ids, in the order of the candidates and not of
        // the choosing.
        QStringList out;
        if (requests.isEmpty())
            return out;
        for (const SentItem& i : requests.last().items)
            if (i.w == 215 && i.h == 35 && i.filename == U("../Parts/設定系/説明付/バー選択赤.png"))
                out << i.label.text;
        return out;
    }
};

TEST_F(ClockMenuEditorTest, CandidatesFollowTheModeAndTheirSwitches)
{
    // The switches column names only the rows that differ from "all on". In the Velto case Bar02
    // stays although 個人別勤務照会 is 0, because 個人別打刻照会 is 1 there, and Bar04 goes because 日別打刻照会 is 0
    // although 日別勤務照会 is 1.
    const struct {
        const char* name;
        XSystem::_xmode mode;
        QList<QPair<const char*, int>> switches;
        QStringList touchable;
        const char* sixth; // the title at (245, 141)
    } cases[] = {
        {"Basic, all on", XSystem::Basic, {},
            {"Bar02", "Bar03", "Bar04", "Bar08", "Bar09", "Bar00", "Bar05", "Bar07"}, "お弁当"},
        {"Cloud", XSystem::Cloud, {},
            {"Bar02", "Bar03", "Bar04", "Bar08", "Bar09", "Bar00", "Bar06", "Bar07"}, "通信"},
        {"Basic, shifts and alerts off", XSystem::Basic, {{"シフト確認", 0}, {"アラート照会", 0}},
            {"Bar02", "Bar03", "Bar04", "Bar00", "Bar05"}, "お弁当"},
        {"Basic, a switch above 1 is on", XSystem::Basic, {{"シフト確認", 2}},
            {"Bar02", "Bar03", "Bar04", "Bar08", "Bar09", "Bar00", "Bar05", "Bar07"}, "お弁当"},
        {"Velto follows the stamp inquiries", XSystem::Velto,
            {{"個人別勤務照会", 0}, {"個人別打刻照会", 1}, {"日別勤務照会", 1},
                {"日別打刻照会", 0}},
            {"Bar02", "Bar03", "Bar08", "Bar09", "Bar00", "Bar06", "Bar07"}, "通信"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        // The rows outlive a pass of the loop, so they are switched on again before the case's own
        // values are written. Otherwise the zeros of one case would grey candidates in the next.
        for (const char* name : kSwitches)
            setSettingRow(U(name), 1);
        for (const auto& s : c.switches)
            setSettingRow(U(s.first), s.second);
        openEditor();
        QStringList bars;
        // The opening drawing holds other touchable buttons as well, so only the ids of the
        // candidates are compared, in drawing order.
        for (const QString& id : idsOf(first))
            if (id.startsWith(QLatin1String("Bar")))
                bars << id;
        EXPECT_EQ(bars, c.touchable);
        const SentItem* sixth = nullptr;
        // This place is the one whose candidate changes with the mode: お弁当 in Basic, 通信 in Cloud
        // and Velto.
        for (const SentItem& i : first.last().items)
            if (i.x == 245 && i.y == 141)
                sixth = &i;
        ASSERT_TRUE(sixth);
        EXPECT_EQ(sixth->label.text, U(c.sixth));
        EXPECT_EQ(QList<int>({sixth->w, sixth->h}), QList<int>({215, 35}));
        // The greyed candidates are drawn all the same, in grey.
        int grey = 0;
        for (const SentItem& i : first.last().items)
            grey += i.w == 215 && i.label.r == QLatin1String("133") ? 1 : 0;
        // Eight candidates are drawn in each mode, so the grey ones are those that cannot be
        // touched. With shifts and alerts off five remain touchable and three are grey: シフト確認 and
        // the two alert buttons that share one switch.
        EXPECT_EQ(grey, 8 - c.touchable.size());
    }
}

TEST_F(ClockMenuEditorTest, TheStoredOrderIsShownAndChoicesWaitForTheArrow)
{
    // Slot 4 holds the menu button (1) and the last two slots are empty, so four candidates count
    // as chosen.
    setSlots({2, 3, 4, 7, 1, -1, -1});
    Form4Settei5TokeiMenu* s = openEditor();
    Shown p = previewIn(first);
    EXPECT_EQ(p.ids, ids("02 03 04 07 01"));
    // Buttons stand 34 apart from 80 down, but the menu button keeps the seventh place, 80 + 34 *
    // 6 = 284, even with only four buttons above it.
    EXPECT_EQ(p.ys, (QList<int>{80, 114, 148, 182, 284}));
    EXPECT_EQ(chosenIn(first),
        (QStringList{
            U("個人別勤務照会"), U("個人別実績照会"), U("日別勤務照会"), U("シフト確認")}));

    // Chosen on the left: a partial redraw, the preview as it was.
    tap(QStringLiteral("Bar08"));
    QList<SentRequest> r = drawn();
    ASSERT_EQ(r.size(), 1);
    // A request starting with "Clear" and "Past" is not a full drawing, so previewIn would find
    // nothing in it; the preview is therefore checked through the editor's own list.
    EXPECT_EQ(r.first().steps.mid(0, 2), (QStringList{"Clear", "Past"}));
    EXPECT_EQ(s->getSortedMenuItems(), ids("02 03 04 07 01"));
    EXPECT_TRUE(chosenIn(r).contains(U("アラート個人")));
    // The arrow: the order of choosing, the menu button last.
    tap(QStringLiteral("Enter"));
    p = previewIn(drawn());
    EXPECT_EQ(p.ids, ids("02 03 04 07 08 01"));
    // Unchosen again and the arrow: the stored order.
    tap(QStringLiteral("Bar08"));
    tap(QStringLiteral("Enter"));
    // With 08 taken out the choice has the same members as the stored slots again, and that is
    // what brings the stored order back.
    EXPECT_EQ(previewIn(drawn()).ids, ids("02 03 04 07 01"));
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(ClockMenuEditorTest, ChoicesBeyondTheLimitsSoundNGAndChangeNothing)
{
    // Two limits apply: six buttons besides the menu button, or the log (00) with a single other
    // one. In the last case unchoosing 04 leaves five, 05 makes six, and 04 would then be the
    // seventh. The stored -1 and the menu button do not count as chosen.
    const struct {
        const char* name;
        QList<int> stored;
        QStringList taps;
        const char* refused; // the tap that is refused
        const char* selected; // afterwards
    } cases[] = {
        {"a seventh button", {2, 3, 4, 8, 9, 7, 1}, {}, "Bar05", "02 03 04 08 09 07"},
        {"a second beside the log", {0, -1, -1, -1, -1, 8, 1}, {}, "Bar02", "00 08"},
        {"the log beside two others", {2, 3, 1, -1, -1, -1, -1}, {}, "Bar00", "02 03"},
        {"the seventh after unchoosing and choosing", {2, 3, 4, 8, 9, 7, 1}, {"Bar04", "Bar05"},
            "Bar04", "02 03 08 09 07 05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSlots(c.stored);
        Form4Settei5TokeiMenu* s = openEditor();
        for (const QString& t : c.taps)
            tap(t);
        (void)drawn();
        // The sounds and drawings of the preparing taps are thrown away, so that what follows
        // belongs to the refused tap alone.
        root.clearCalls();
        tap(QString::fromLatin1(c.refused));
        // The second sound, "Chirpd 4 80", is the one that tells a refusal; the move test looks
        // for it by itself.
        EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
        EXPECT_EQ(s->getSelectedIDs(), ids(c.selected));
        EXPECT_TRUE(drawn().isEmpty()) << "nothing redrawn";
    }
}

TEST_F(ClockMenuEditorTest, TheMarkedButtonMovesUpDownOrOut)
{
    setSlots({2, 3, 4, 1, -1, -1, -1});
    Form4Settei5TokeiMenu* s = openEditor();
    // The steps run on one editor and build on each other, so their order matters. 03 goes up once
    // to the top and is refused there, then goes down twice to 02 04 03 01 and is refused again,
    // because the menu button below it must stay last. The menu button can be marked but neither
    // moved nor deleted.
    const struct {
        const char* touch;
        bool refused;
        const char* preview;
        const char* mark;
    } steps[] = {
        {"Up", true, "02 03 04 01", ""},
        {"Delete", true, "02 03 04 01", ""},
        {"03", false, "02 03 04 01", "03"},
        {"Up", false, "03 02 04 01", "03"},
        {"Up", true, "03 02 04 01", "03"},
        {"Down", false, "02 03 04 01", "03"},
        {"Down", false, "02 04 03 01", "03"},
        {"Down", true, "02 04 03 01", "03"},
        {"01", false, "02 04 03 01", "01"},
        {"Up", true, "02 04 03 01", "01"},
        {"Down", true, "02 04 03 01", "01"},
        {"Delete", true, "02 04 03 01", "01"},
        {"04", false, "02 04 03 01", "04"},
        {"Delete", false, "02 03 01", ""},
        {"Delete", true, "02 03 01", ""},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.touch);
        // Without clearing, the refusal sound of an earlier step would still be found and a
        // permitted step would count as refused.
        root.clearCalls();
        tap(QString::fromLatin1(st.touch));
        const bool ng = beeps().contains(QStringLiteral("Chirpd 4 80"));
        EXPECT_EQ(ng, st.refused);
        EXPECT_EQ(s->getSortedMenuItems(), ids(st.preview));
        EXPECT_EQ(s->getSelectedMenuItem(), QString::fromLatin1(st.mark));
        const QList<SentRequest> r = drawn();
        if (st.refused) {
            EXPECT_TRUE(r.isEmpty());
        } else {
            // A permitted step must redraw the whole screen, since previewIn sees only full
            // drawings. The picture and the editor's state are checked separately, so one cannot
            // run ahead of the other.
            const Shown p = previewIn(r);
            EXPECT_EQ(p.ids, ids(st.preview));
            EXPECT_EQ(p.marked, ids(st.mark));
        }
    }
    // The choice follows the preview: 04 is no longer chosen on the left.
    EXPECT_EQ(s->getSelectedIDs(), ids("02 03"));
}

TEST_F(ClockMenuEditorTest, TheArrowAfterReorderingRestoresTheStoredOrder)
{
    // The stored order differs from the order of the candidates, which lets the test tell a
    // restored order from a merely sorted one.
    setSlots({7, 2, 3, 1, -1, -1, -1});
    Form4Settei5TokeiMenu* s = openEditor();
    tap(QStringLiteral("03"));
    tap(QStringLiteral("Up"));
    tap(QStringLiteral("Up"));
    EXPECT_EQ(s->getSortedMenuItems(), ids("03 07 02 01"));
    // Moving changed the order but not the members of the choice, so the arrow builds the preview
    // from the stored slots again and the two moves are lost.
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(s->getSortedMenuItems(), ids("07 02 03 01"));
    // A mark no longer in the preview cannot move.
    tap(QStringLiteral("Bar03"));
    tap(QStringLiteral("Enter"));
    // Taking 03 out makes the choice differ from the stored one, so this preview follows the
    // choice and the button marked earlier is gone from it.
    EXPECT_EQ(s->getSortedMenuItems(), ids("07 02 01"));
    root.clearCalls();
    tap(QStringLiteral("Down"));
    EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
    EXPECT_EQ(s->getSortedMenuItems(), ids("07 02 01"));
}

TEST_F(ClockMenuEditorTest, ExecStoresAllSevenSlotsAndReturnsToTheClockScreen)
{
    // The log takes five slots. Placed first, it puts 0 in slot 0 and -1 in slots 1 to 4, the
    // other button in slot 5 and the menu button in slot 6. In that case Bar02 and Bar03 are
    // tapped to unchoose the stored pair first, as the log allows one companion. In the last case
    // five moves carry 07 from sixth place to the top.
    const struct {
        const char* name;
        QList<int> stored;
        QStringList taps;
        QList<int> after;
        QList<int> ys; // the preview before Exec
    } cases[] = {
        {"nothing stored: the menu button alone", {-1, -1, -1, -1, -1, -1, -1}, {},
            {1, -1, -1, -1, -1, -1, -1}, {284}},
        {"three chosen", {-1, -1, -1, -1, -1, -1, -1}, {"Bar02", "Bar03", "Bar07", "Enter"},
            {2, 3, 7, 1, -1, -1, -1}, {80, 114, 148, 284}},
        {"the log first", {2, 3, 1, -1, -1, -1, -1}, {"Bar02", "Bar03", "Bar00", "Bar08", "Enter"},
            {0, -1, -1, -1, -1, 8, 1}, {80, 288, 322}},
        {"the log second", {-1, -1, -1, -1, -1, -1, -1}, {"Bar08", "Bar00", "Enter"},
            {8, 0, -1, -1, -1, -1, 1}, {80, 114, 322}},
        {"reordered", {2, 3, 4, 8, 9, 7, 1}, {"07", "Up", "Up", "Up", "Up", "Up"},
            {7, 2, 3, 4, 8, 9, 1}, {80, 114, 148, 182, 216, 250, 284}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSlots(c.stored);
        openEditor();
        for (const QString& t : c.taps)
            tap(t);
        // The opening drawing comes first in the list, so a case without taps still has a full
        // drawing to look at, while later ones take precedence.
        QList<SentRequest> r = first;
        r << drawn();
        EXPECT_EQ(previewIn(r).ys, c.ys);
        tap(QStringLiteral("Exec"));
        EXPECT_EQ(storedSlots(), c.after);
        // The settings are flagged as changed before the page is given back, because the clock
        // screen applies them on its return.
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "returnPage release"}));
        EXPECT_EQ(board.screen, nullptr);
    }
}

TEST_F(ClockMenuEditorTest, BackLeavesTheSlotsAsTheyWere)
{
    // A button is chosen and taken into the preview first, so that there is an unsaved change for
    // Back to drop.
    setSlots({2, 3, 1, -1, -1, -1, -1});
    openEditor();
    tap(QStringLiteral("Bar04"));
    tap(QStringLiteral("Enter"));
    tap(QStringLiteral("Back"));
    EXPECT_EQ(storedSlots(), (QList<int>{2, 3, 1, -1, -1, -1, -1}));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 24 mode 0")});
}

TEST_F(ClockMenuEditorTest, ExecIsRefusedWhenASlotRowIsMissingAndNothingIsWritten)
{
    setSlots({2, 3, 1, -1, -1, -1, -1});
    // The row is removed before the editor opens, and the preview built below is itself valid, so
    // the refusal can only come from the missing row.
    dropSettingRow(U("時計画面メニュー5"));
    Form4Settei5TokeiMenu* s = openEditor();
    tap(QStringLiteral("Bar07"));
    tap(QStringLiteral("Enter"));
    (void)drawn();
    root.clearCalls();
    tap(QStringLiteral("Exec"));
    EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
    // Storing 02 03 07 01 would have put 7 in slot 2 and 1 in slot 3. Both still hold their old
    // values, which shows that the rows ahead of the missing one were not written either.
    EXPECT_EQ(storedSlots(), (QList<int>{2, 3, 1, -1, -1, -12345, -1}));
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_EQ(board.screen, s);
    // The edited preview survives the refusal and the editor stays open.
    EXPECT_EQ(s->getSortedMenuItems(), ids("02 03 07 01"));
}

TEST_F(ClockMenuEditorTest, APreviewThatWouldLoseTheMenuButtonIsNotStored)
{
    // A log in slot 2 would cover slots 2 to 6 and leave none for the menu button. In the other
    // case the menu button is stored ahead of 03, so the preview does not end with it.
    const struct {
        const char* name;
        QList<int> stored;
    } cases[] = {
        {"the log third", {2, 3, 0, -1, -1, -1, -1}},
        {"the menu button inside", {2, 1, 3, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSlots(c.stored);
        openEditor();
        root.clearCalls();
        // Exec is pressed without an edit, so the check also covers an order that was merely
        // loaded.
        tap(QStringLiteral("Exec"));
        EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
        EXPECT_EQ(storedSlots(), c.stored);
        EXPECT_TRUE(board.moves.isEmpty());
    }
}
