// The chime schedule editor (page 42) and its sound picker on the screen
// test bed: selecting, typing a time, picking a sound and storing the pair
// (whole or not at all), the tabs, the sort, the delete, and the chime
// module re-armed by a store and a delete.
#include "Form4Settei7ChimeTime.h"
#include "ChimeModule.h"
#include "ChimeRules.h"
#include "CommScreenSupport.h"
#include "DBSetting.h"
#include "Form4Settei0MenuBase.h"
#include "Form4Settei7ChimeSound.h"
#include "HxClock.h"
#include "Keypad.h"
#include "SoundModule.h"

#include <QDateTime>
#include <QFile>

using namespace comm_test;

// The chime module's pending chime, read the way its own tests read it.
class ChimeModuleTestAccess
{
public:
    // The module is a singleton, so its due time outlives a test. The tests read it just after a
    // store, a delete or a direct setNextChime().
    static QDateTime due() { return ChimeModule::getInstance()->nextChime; }
};

namespace
{

// The tabs use their Japanese names as ids, so the reply has to be UTF-8.
QByteArray touchBytes(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// Reads the pair from the database and not from the screen, which shows what was really stored. An
// entry with nothing set reads as -1, -1.
ChimeRules::Entry storedEntry(const QString& day, int slot)
{
    ChimeRules::Entry e;
    EXPECT_TRUE(DBSetting::getChimeEntry(day, slot, &e.time, &e.sound));
    return e;
}

} // namespace

class ChimeScheduleTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A Tuesday morning.
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
        // Empties the schedule, so each test knows the entries it sets are the only ones, both in
        // the list and for the next chime.
        execSettingDb(QStringLiteral("UPDATE chime SET value = -1"));
    }
    void TearDown() override
    {
        delete board.screen;
        // A test that stops early would leave its trigger behind, and later stores would be
        // refused. IF EXISTS covers the tests that set none.
        execSettingDb(QStringLiteral("DROP TRIGGER IF EXISTS refuse_chime"));
        HxClock::useSystemClock();
        ScreenTest::TearDown();
    }
    // Writes straight to the database, so neither an open screen nor the chime module learns of
    // it. The time is in minutes from midnight, and the call takes values beyond the day, which
    // one test needs.
    static void setEntry(const char* day, int slot, int time, int sound)
    {
        ASSERT_TRUE(DBSetting::setChime(U(day), slot, time, sound));
    }
    // Opens the editor on the every-day tab with nothing selected, then drops the moves, drawing
    // and calls of the opening, so beeps count from here.
    Form4Settei7ChimeTime* open()
    {
        delete board.screen;
        auto* s = new Form4Settei7ChimeTime(&board, QStringLiteral("00"));
        board.screen = s;
        board.moves.clear();
        (void)drawn();
        root.clearCalls();
        return s;
    }
    void tap(const QString& id)
    {
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    void type(const char* digits)
    {
        for (const char* k = digits; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }
    QString drawn() { return vellum.strayBeforeMarker(label); }
    int ngBeeps() const { return root.calls().filter(QStringLiteral("Chirpd 4 ")).size(); }
    // Select an entry, type its time, and leave the picker open.
    void typeTime(const QString& slot, const char* digits)
    {
        // The entry has to be selected first, because Save without a selection opens no keypad. An
        // empty digits string goes straight to Enter with the stored time, and a refused time
        // leaves the picker closed.
        tap(slot);
        tap(QStringLiteral("Save"));
        type(digits);
        tap(QStringLiteral("Enter"));
    }

    RecordingSwitchboard board;
};

TEST_F(ChimeScheduleTest, TheListShowsTheTabOfEveryDayWithItsTimesAndThreeKeys)
{
    // 540 and 1439 minutes are the 09:00 and 23:59 looked for below. The Monday entry at 600 is
    // there to show that another tab's times stay out of the list.
    setEntry("毎日", 0, 540, 1);
    setEntry("毎日", 7, 1439, 2);
    setEntry("月", 0, 600, 3);
    delete board.screen;
    board.screen = new Form4Settei7ChimeTime(&board, QStringLiteral("00"));
    // The screen draws in two requests, the background and then the selected tab over it. They
    // have to be taken in this order, and before anything else empties the queue.
    const SentRequest bg = parseRequest(vellum.nextRequest());
    const SentRequest fg = parseRequest(vellum.nextRequest());
    QStringList times;
    // Only texts at the height of the entries count as times. Unset entries draw none there, which
    // leaves two.
    for (const SentItem& t : bg.texts())
        if (t.label.y >= 146 && t.label.y <= 266)
            times << t.label.text;
    EXPECT_EQ(times.size(), 2);
    EXPECT_TRUE(times.contains(QStringLiteral("09:00")));
    EXPECT_TRUE(times.contains(QStringLiteral("23:59")));
    const SentItem* seven = bg.withId(QStringLiteral("7"));
    ASSERT_TRUE(seven);
    EXPECT_EQ(
        QList<int>({seven->x, seven->y, seven->w, seven->h}), QList<int>({265, 178, 115, 39}));
    // The three keys do not overlap: each is as high as its button.
    const struct {
        const char* id;
        int y;
    } keys[] = {{"Sort", 151}, {"Save", 211}, {"Delete", 271}};
    for (const auto& k : keys) {
        const SentItem* i = bg.withId(QLatin1String(k.id));
        ASSERT_TRUE(i) << k.id;
        EXPECT_EQ(QList<int>({i->x, i->y, i->w, i->h}), QList<int>({640, k.y, 115, 60})) << k.id;
    }
    for (const auto& t : ChimeRules::tabs())
        EXPECT_TRUE(bg.withId(QString::fromUtf8(t.name))) << t.name;
    // The selected tab in its selected look, over the saved background.
    ASSERT_FALSE(fg.images().isEmpty());
    EXPECT_EQ(fg.images().first().filename, U("../Parts/設定系/チャイム/タブ選択.png"));
    EXPECT_EQ(fg.images().first().x, 31);
}

TEST_F(ChimeScheduleTest, AnEntryIsStoredWholeAndReArmsTheChime)
{
    Form4Settei7ChimeTime* s = open();
    tap(U("月"));
    EXPECT_EQ(s->getSelectedWeek(), U("月"));
    typeTime(QStringLiteral("5"), "2359");
    ASSERT_TRUE(s->getSoundForm());
    // The editor stays open under the picker but inactive, and becomes active again once the
    // picker has closed.
    EXPECT_FALSE(s->isActive());
    tap(QStringLiteral("Snd_03"));
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_FALSE(s->getSoundForm());
    EXPECT_TRUE(s->isActive());
    // 23:59 is stored as 23 * 60 + 59 = 1439, together with sound 3.
    EXPECT_EQ(storedEntry(U("月"), 5), (ChimeRules::Entry{1439, 3}));
    // The every-day entry of the same slot is another pair of rows.
    EXPECT_EQ(storedEntry(U("毎日"), 5), (ChimeRules::Entry{-1, -1}));
    EXPECT_EQ(s->getSelectedID(), QStringLiteral("5"));
    EXPECT_TRUE(textsOf(drawn()).contains(QStringLiteral("23:59")));

    // Stored for every day at 10:00, it is the next chime.
    tap(U("毎日"));
    typeTime(QStringLiteral("0"), "1000");
    tap(QStringLiteral("Snd_01"));
    tap(QStringLiteral("Snd_Enter"));
    // The test never calls setNextChime() itself, so the store must have done it. The clock stands
    // at 09:00 on Tuesday, and 10:00 today comes well before the Monday entry.
    EXPECT_EQ(ChimeModuleTestAccess::due(), QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    EXPECT_EQ(board.moves, QStringList());
}

TEST_F(ChimeScheduleTest, TheKeypadTakesTimesOfTheDayOnly)
{
    // 1440 is one minute past the last valid time, 1439. Pressing Enter without typing must refuse
    // it, since the range is checked on the stored value too.
    setEntry("毎日", 2, 1440, 4); // stored by an import: beyond the day
    const struct {
        const char* name;
        const char* slot;
        const char* keys;
        const char* message; // empty: the picker opens
    } cases[] = {
        {"23:59 is taken", "0", "2359", ""},
        {"an unset entry left empty", "1", "", "入力可能範囲は00:00～23:59です。"},
        {"24:00 from the store", "2", "", "入力可能範囲は00:00～23:59です。"},
        {"too few digits", "3", "12", "入力が不足しています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case sets the beep count back to zero and starts without a picker,
        // which the first case leaves open.
        Form4Settei7ChimeTime* s = open();
        typeTime(QLatin1String(c.slot), c.keys);
        if (!*c.message) {
            EXPECT_TRUE(s->getSoundForm());
            continue;
        }
        EXPECT_FALSE(s->getSoundForm());
        EXPECT_TRUE(textsOf(drawn()).contains(U(c.message)));
        EXPECT_EQ(ngBeeps(), 1);
        // The box's button brings the list back with the entry selected.
        tap(QStringLiteral("Pop_Err"));
        EXPECT_TRUE(s->isActive());
        EXPECT_EQ(s->getSelectedID(), QLatin1String(c.slot));
    }
}

// Clearing an unset entry must leave no trace of the -1, or the digits typed next would be refused
// with beeps.
TEST_F(ChimeScheduleTest, TheClearKeyOnAnUnsetEntryLeavesTheKeypadReadyForDigits)
{
    Form4Settei7ChimeTime* s = open();
    tap(QStringLiteral("1"));
    tap(QStringLiteral("Save"));
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("-1"));
    (void)drawn();
    tap(QStringLiteral("Sel3x4_C"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("なし")));
    type("0930");
    EXPECT_EQ(ngBeeps(), 0);
    EXPECT_TRUE(textsOf(drawn()).contains(QStringLiteral("09:30")));
    tap(QStringLiteral("Enter"));
    ASSERT_TRUE(s->getSoundForm()) << "the time was taken";
    tap(QStringLiteral("Snd_03"));
    tap(QStringLiteral("Snd_Enter"));
    // 09:30 is stored as 9 * 60 + 30 = 570. The whole path from a cleared keypad to the saved pair
    // has to work.
    EXPECT_EQ(storedEntry(U("毎日"), 1), (ChimeRules::Entry{570, 3}));
}

TEST_F(ChimeScheduleTest, SaveWithoutAnEntryDoesNothingAndCancelKeepsTheSelection)
{
    setEntry("毎日", 4, 600, 2);
    Form4Settei7ChimeTime* s = open();
    // Nothing is selected yet, so there is no entry whose keypad could open.
    tap(QStringLiteral("Save"));
    // Only the display client's touch beep: no NG, no drawing.
    EXPECT_EQ(drawn(), QString());
    EXPECT_EQ(ngBeeps(), 0);
    EXPECT_TRUE(s->isActive());
    tap(QStringLiteral("4"));
    tap(QStringLiteral("Save"));
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("1000"));
    // Leaves a half-typed time behind. Cancel must throw it away without the check for missing
    // digits, and the stored 600 must stay.
    type("11");
    tap(QStringLiteral("Cancel"));
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getSelectedID(), QStringLiteral("4"));
    EXPECT_EQ(storedEntry(U("毎日"), 4), (ChimeRules::Entry{600, 2}));
    // The selected entry again: unselected.
    tap(QStringLiteral("4"));
    EXPECT_EQ(s->getSelectedID(), QString());
}

TEST_F(ChimeScheduleTest, ARefusedStoreLeavesBothRowsAndKeepsThePicker)
{
    // The stored pair is 08:00 with sound 2. The trigger below refuses just the sound row, so a
    // time row written on its own would show up as 540.
    setEntry("火", 6, 480, 2);
    execSettingDb(U("CREATE TRIGGER refuse_chime BEFORE UPDATE ON chime WHEN NEW.jname = "
                    "'音源(火06)' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Form4Settei7ChimeTime* s = open();
    tap(U("火"));
    typeTime(QStringLiteral("6"), "0900");
    Form4Settei7ChimeSound* picker = s->getSoundForm();
    ASSERT_TRUE(picker);
    tap(QStringLiteral("Snd_05"));
    (void)drawn();
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_EQ(storedEntry(U("火"), 6), (ChimeRules::Entry{480, 2}));
    EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
    EXPECT_EQ(ngBeeps(), 1);
    // It has to be the same picker, not a new one, because it holds the choice the user would
    // otherwise have to make again.
    ASSERT_EQ(s->getSoundForm(), picker);
    EXPECT_FALSE(s->isActive());
    // The box's button is the picker's: shown again with the choice kept.
    tap(QStringLiteral("Pop_Err"));
    EXPECT_EQ(s->getSoundForm(), picker);
    EXPECT_FALSE(s->isActive());
    EXPECT_TRUE(picker->isActive());
    EXPECT_EQ(picker->getSelected(), 5);
    // Once the store takes it, both rows change together.
    execSettingDb(QStringLiteral("DROP TRIGGER refuse_chime"));
    // Enter is pressed again without choosing or typing anything. The editor still has the 09:00
    // and the picker the sound 5, which gives 540 and 5.
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_EQ(storedEntry(U("火"), 6), (ChimeRules::Entry{540, 5}));
    EXPECT_FALSE(s->getSoundForm());
}

TEST_F(ChimeScheduleTest, LeavingThePickerWritesNothing)
{
    Form4Settei7ChimeTime* s = open();
    typeTime(QStringLiteral("9"), "0730");
    tap(QStringLiteral("Snd_02"));
    tap(QStringLiteral("Snd_Back"));
    EXPECT_FALSE(s->getSoundForm());
    EXPECT_TRUE(s->isActive());
    // The typed 07:30 lived just in the editor. Neither half of the pair may reach the store
    // before a sound is confirmed.
    EXPECT_EQ(storedEntry(U("毎日"), 9), (ChimeRules::Entry{-1, -1}));
}

TEST_F(ChimeScheduleTest, ASortWritesTheTabInTimeOrderKeepingEntriesWhoseFileIsMissing)
{
    // The entries are out of order and have gaps: 17:00 in slot 0, 08:00 in slot 2 and 12:00 in
    // slot 5. The sort has to order them and close the gaps.
    setEntry("水", 0, 1020, 1);
    setEntry("水", 2, 480, 17); // sound 17's file is missing
    setEntry("水", 5, 720, 3);
    // The file is removed before the editor opens, so the entry is read with its sound already
    // missing. The sort must still carry it along and not drop it as unset.
    QFile::remove(root.path(QStringLiteral("/HVX/app/Sound/17.wav")));
    Form4Settei7ChimeTime* s = open();
    tap(U("水"));
    (void)drawn();
    tap(QStringLiteral("Sort"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("並び替えと保存が終了しました。")));
    const QList<ChimeRules::Entry> want = {{480, 17}, {720, 3}, {1020, 1}};
    // Past the third entry, want.value(i) gives a default Entry, which has to equal an unset pair.
    // This checks that the old slots 2 and 5 were cleared and not left as copies.
    for (int i = 0; i < ChimeRules::Slots; ++i)
        EXPECT_EQ(storedEntry(U("水"), i), want.value(i)) << i;
    tap(QStringLiteral("Pop_Info"));
    EXPECT_TRUE(s->isActive());
    // In order already: nothing written, nothing shown.
    root.clearCalls();
    (void)drawn();
    // The first sort left the tab in order, so this one has no change to report and the list stays
    // active without a box.
    tap(QStringLiteral("Sort"));
    EXPECT_EQ(drawn(), QString());
    EXPECT_TRUE(s->isActive());
}

TEST_F(ChimeScheduleTest, ARefusedSortKeepsTheStoredOrder)
{
    // A sort would put 800 before 900 and so rewrite both slots. The trigger refuses the time row
    // of slot 1, and slot 0 must then not keep the 800 it would have been given.
    setEntry("木", 0, 900, 1);
    setEntry("木", 1, 800, 2);
    execSettingDb(U("CREATE TRIGGER refuse_chime BEFORE UPDATE ON chime WHEN NEW.jname = "
                    "'時刻(木01)' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Form4Settei7ChimeTime* s = open();
    tap(U("木"));
    (void)drawn();
    tap(QStringLiteral("Sort"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
    EXPECT_EQ(storedEntry(U("木"), 0), (ChimeRules::Entry{900, 1}));
    EXPECT_EQ(storedEntry(U("木"), 1), (ChimeRules::Entry{800, 2}));
    tap(QStringLiteral("Pop_Err"));
    // The list in memory must match the store again, or the screen would show an order that was
    // not saved.
    EXPECT_EQ(s->getEntries().mid(0, 2), (QList<ChimeRules::Entry>{{900, 1}, {800, 2}}));
}

TEST_F(ChimeScheduleTest, ADeleteAsksFirstAndReArmsTheChime)
{
    setEntry("毎日", 3, 600, 4);
    Form4Settei7ChimeTime* s = open();
    // setEntry() does not tell the chime module, so it is armed by hand. The due time of 10:00 is
    // the starting point the delete has to change.
    ChimeModule::getInstance()->setNextChime();
    ASSERT_EQ(ChimeModuleTestAccess::due(), QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    // Nothing set there: the NG beep and no box.
    tap(QStringLiteral("8"));
    tap(QStringLiteral("Delete"));
    // The refusal is a beep alone: the list stays active, so the next tap can select another entry
    // without closing a box.
    EXPECT_EQ(ngBeeps(), 1);
    EXPECT_TRUE(s->isActive());
    tap(QStringLiteral("3"));
    (void)drawn();
    tap(QStringLiteral("Delete"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("削除しますか")));
    // Answering no keeps both the pair and the selection, which is why Delete can be pressed again
    // below without selecting the entry anew.
    tap(QStringLiteral("Pop_No"));
    EXPECT_EQ(storedEntry(U("毎日"), 3), (ChimeRules::Entry{600, 4}));
    EXPECT_EQ(s->getSelectedID(), QStringLiteral("3"));
    tap(QStringLiteral("Delete"));
    tap(QStringLiteral("Pop_Del"));
    EXPECT_EQ(storedEntry(U("毎日"), 3), (ChimeRules::Entry{-1, -1}));
    EXPECT_EQ(s->getSelectedID(), QString());
    EXPECT_TRUE(s->isActive());
    // The deleted chime no longer rings at 10:00.
    EXPECT_NE(ChimeModuleTestAccess::due(), QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
}

TEST_F(ChimeScheduleTest, TheTabAlreadySelectedIsReadAgain)
{
    Form4Settei7ChimeTime* s = open();
    tap(QStringLiteral("1"));
    // Changes the store behind the open screen. The new 05:00, 300 minutes, can appear in the list
    // just by reading the tab again.
    setEntry("毎日", 1, 300, 1);
    tap(U("毎日"));
    EXPECT_EQ(s->getSelectedID(), QString());
    EXPECT_EQ(s->getEntries().value(1), (ChimeRules::Entry{300, 1}));
    // An id that is neither an entry nor a tab changes nothing.
    tap(QStringLiteral("Mon"));
    EXPECT_EQ(s->getSelectedWeek(), U("毎日"));
}

TEST_F(ChimeScheduleTest, UnderThePickerTheEditorIgnoresTheBoxButton)
{
    Form4Settei7ChimeTime* s = open();
    typeTime(QStringLiteral("0"), "0800");
    ASSERT_TRUE(s->getSoundForm());
    // Both screens receive the touches while the picker is open. If the editor took this button as
    // its own, it would become active under the picker.
    tap(QStringLiteral("Pop_Err"));
    EXPECT_FALSE(s->isActive());
    EXPECT_TRUE(s->getSoundForm());
    tap(QStringLiteral("Back"));
    EXPECT_TRUE(board.moves.isEmpty());
}

class ChimeSoundPickerTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        // The picker goes before its owner, which is a member of the fixture. Deleting the null
        // pointer of a test that opened none is harmless.
        delete picker;
        QFile::remove(root.path(QStringLiteral("/sim/player-seconds")));
        SoundModule::stop();
        ScreenTest::TearDown();
    }
    // Builds the picker with a sound selected, or none for -1. Its two ways out are noted in
    // results, the number for a save and "back" for leaving, and the list is not cleared between
    // openings.
    Form4Settei7ChimeSound* open(int sound)
    {
        delete picker;
        picker = new Form4Settei7ChimeSound(&owner, sound);
        QObject::connect(picker, &Form4Settei0ShosaiBase2::emmittedSave, &owner,
            [this](int n) { results << QString::number(n); });
        QObject::connect(picker, &Form4Settei0ShosaiBase2::emmittedBack, &owner,
            [this] { results << QStringLiteral("back"); });
        return picker;
    }
    void tap(const QString& id)
    {
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    QString drawn() { return vellum.strayBeforeMarker(label); }

    QObject owner;
    Form4Settei7ChimeSound* picker = nullptr;
    QStringList results;
};

TEST_F(ChimeSoundPickerTest, ButtonsSelectAndUnselectAndOnlyNamedSoundsAreThere)
{
    execSettingDb(U("UPDATE sound SET value = '' WHERE jname = '音源名05'"));
    Form4Settei7ChimeSound* p = open(-1);
    // The first request holds the buttons. A sound whose name was blanked above gets no button,
    // while its neighbours keep theirs.
    const SentRequest bg = parseRequest(vellum.nextRequest());
    EXPECT_TRUE(bg.withId(QStringLiteral("Snd_00")));
    EXPECT_TRUE(bg.withId(QStringLiteral("Snd_19")));
    EXPECT_FALSE(bg.withId(QStringLiteral("Snd_05")));
    EXPECT_TRUE(bg.withId(QStringLiteral("Snd_Back")));
    const SentItem* b = bg.withId(QStringLiteral("Snd_06"));
    ASSERT_TRUE(b);
    EXPECT_EQ(QList<int>({b->x, b->y, b->w, b->h}), QList<int>({328, 140, 139, 41}));
    const struct {
        const char* id;
        int selected;
    } steps[] = {
        {"Snd_03", 3},
        {"Snd_03", -1}, // again: unselected
        {"Snd_00", 0},
        {"Snd_AB", 0}, // no number: ignored
        {"Snd_05", 0}, // unnamed: not there to touch
        {"Snd_19", 19},
    };
    // All steps act on one picker, so each expected value builds on the step before. Sound 0 is a
    // real choice and must not be mistaken for -1, and ignored touches leave it selected.
    for (const auto& st : steps) {
        SCOPED_TRACE(st.id);
        tap(QLatin1String(st.id));
        EXPECT_EQ(p->getSelected(), st.selected);
    }
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_EQ(results, QStringList{"19"});
    // After a save the picker takes no more touches. Closing it is left to whoever receives the
    // signal.
    EXPECT_FALSE(p->isActive());
}

TEST_F(ChimeSoundPickerTest, ChoosingNothingIsRefusedWithABox)
{
    Form4Settei7ChimeSound* p = open(-1);
    (void)drawn();
    root.clearCalls();
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("音源が設定されていません")));
    EXPECT_EQ(root.calls().filter(QStringLiteral("Chirpd 4 ")).size(), 1);
    EXPECT_TRUE(results.isEmpty());
    // The box takes over the touches until its button is pressed. The picker then returns with
    // still nothing selected, and no result has been reported.
    EXPECT_FALSE(p->isActive());
    tap(QStringLiteral("Pop_Err"));
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getSelected(), -1);
    tap(QStringLiteral("Snd_Back"));
    EXPECT_EQ(results, QStringList{"back"});
}

TEST_F(ChimeSoundPickerTest, ItEndsOnlyThePreviewItStarted)
{
    QString path;
    DBSetting::getSoundPath(2, &path);
    // A chime rings when the picker opens, and goes on through its touches.
    root.writeFile(QStringLiteral("/sim/player-seconds"), "30\n");
    ASSERT_EQ(SoundModule::playChime(path, SoundModule::DistInternal), 0);
    // The player starts on its own time, so the test waits until the chime is heard as ringing.
    // Opening the picker earlier would not test the case.
    ASSERT_TRUE(QTest::qWaitFor([] { return PreviewSound::chimeRinging(); }, kPatienceMs));
    // Drops the chime's own play command, so the checks below see just what the picker does.
    root.clearCalls();
    open(-1);
    for (const char* id : {"Snd_02", "Snd_Sound", "Snd_04", "Snd_Back"})
        tap(QLatin1String(id));
    // The preview button was pressed with sound 2 selected, yet it neither played over the chime
    // nor stopped it. Choosing another sound and leaving must not stop it either.
    EXPECT_TRUE(root.calls().filter(QStringLiteral("hvx_stop_sound")).isEmpty());
    EXPECT_TRUE(root.calls().filter(QStringLiteral("hvx_play_sound")).isEmpty());
    EXPECT_TRUE(PreviewSound::chimeRinging());
    SoundModule::stop();

    // Its own preview is ended by the next touch: choosing silences it.
    ASSERT_TRUE(QTest::qWaitFor([] { return !PreviewSound::chimeRinging(); }, kPatienceMs));
    open(-1);
    root.clearCalls();
    tap(QStringLiteral("Snd_02"));
    tap(QStringLiteral("Snd_Sound"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !root.calls().filter(QStringLiteral("hvx_play_sound")).isEmpty(); },
        kPatienceMs));
    EXPECT_EQ(root.calls().filter(QStringLiteral("hvx_play_sound")),
        QStringList{QStringLiteral("hvx_play_sound ") + path});
    // One stop command is on record by the time the preview plays, so the second one below can be
    // put down to Enter.
    EXPECT_TRUE(root.calls().filter(QStringLiteral("hvx_stop_sound")).size() == 1);
    tap(QStringLiteral("Snd_Enter"));
    EXPECT_EQ(root.calls().filter(QStringLiteral("hvx_stop_sound")).size(), 2);
    // Takes the last result, because the picker opened first has already left "back" in the list.
    EXPECT_EQ(results.last(), QStringLiteral("2"));
}
