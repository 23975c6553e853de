// The rules of the system settings pages as tables: the entries of each list
// per operating mode, their titles and greying, the checks of the first
// page's editor, the sound picker's grid and choice, the reboot hour.
#include "Form4Settei1System1.h"
#include "Form4Settei2System2.h"
#include "Form4Settei8System3.h"
#include "ModeGuard.h"
#include "System1Rules.h"
#include "System2Rules.h"
#include "System3Rules.h"
#include "XSystem.h"

#include <QTime>
#include <gtest/gtest.h>

namespace
{

// Titles contain Japanese text stored as UTF-8 bytes and must be decoded as such. The ids are
// plain ASCII, for which the tests use fromLatin1.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// What a rule table should say about an entry. Greying is missing here because the rules answer it
// separately, through isEnabledItem.
struct Entry {
    const char* id;
    const char* title;
    int x, y;
};

// Compares in order, so a swapped pair fails even if both entries are present. The sizes are
// asserted first because at(i) must not run past the shorter list; that failure ends this helper,
// and the caller goes on with the next page.
void expectItems(const QList<Form4Settei0MenuBase::MenuItem>& got, const QList<Entry>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want.at(i).id);
        EXPECT_EQ(got.at(i).id, QString::fromLatin1(want.at(i).id));
        EXPECT_EQ(got.at(i).title, U(want.at(i).title));
        EXPECT_EQ(got.at(i).x, want.at(i).x);
        EXPECT_EQ(got.at(i).y, want.at(i).y);
    }
}

// Entries fill two columns of seven. The place n gives x = 40 + 382 * (n / 7) and y = 70 + 41 * (n
// % 7): for 09 that is 422 and 70 + 2 * 41 = 152.
const QList<Entry> kSystem1Basic = {{"00", "出勤日替時刻", 40, 70}, {"01", "退勤日替時刻", 40, 111},
    {"02", "外出再入日替時刻", 40, 152}, {"03", "事由日替時刻", 40, 193},
    {"04", "出勤モード", 40, 234}, {"05", "退勤モード", 40, 275}, {"06", "出勤無効時間帯", 40, 316},
    {"07", "時計画面", 422, 70}, {"08", "時計表示", 422, 111}, {"09", "タッチ選択優先", 422, 152},
    {"10", "タッチ選択優先秒数", 422, 193}, {"11", "時計画面に戻る時間", 422, 234},
    {"12", "第1画面に戻る秒数", 422, 275}, {"13", "出退勤打刻エラー処理", 422, 316}};
// Places follow the position in the list, not the id. Here 04 has position 0 and so stands at 40,
// 70, and 11 has position 7 and starts the right column.
const QList<Entry> kSystem1Velto = {{"04", "出勤モード", 40, 70}, {"05", "退勤モード", 40, 111},
    {"06", "出勤無効時間帯", 40, 152}, {"07", "時計画面", 40, 193}, {"08", "時計表示", 40, 234},
    {"09", "タッチ選択優先", 40, 275}, {"10", "タッチ選択優先秒数", 40, 316},
    {"11", "時計画面に戻る時間", 422, 70}, {"12", "第1画面に戻る秒数", 422, 111}};
// The entries 10 and 11 are greyed on the screen but still take up their places, so they belong in
// the list.
const QList<Entry> kSystem2Basic = {{"00", "タッチ音量", 40, 70}, {"01", "ブザー音量", 40, 111},
    {"02", "内部スピーカー音量", 40, 152}, {"03", "カード読取OK音", 40, 193},
    {"04", "カード読取NG音", 40, 234}, {"05", "出勤音", 40, 275}, {"06", "退勤音", 40, 316},
    {"07", "バックライト点灯時間", 422, 70}, {"08", "二重打刻有効秒数", 422, 111},
    {"09", "二重事由有効秒数", 422, 152}, {"10", "複数区分選択", 422, 193},
    {"11", "複数区分選択有効秒数", 422, 234}, {"12", "作業別時間集計", 422, 275},
    {"13", "視覚障がい者対応", 422, 316}};

} // namespace

TEST(SystemRules, ListsPerOperatingMode)
{
    // Copies 00 to 11 from Basic. Leaving out 12 frees the place at y 275, which 13 then takes.
    QList<Entry> system2Velto = kSystem2Basic.mid(0, 12);
    system2Velto.append({"13", "視覚障がい者対応", 422, 275});
    // System3Rules::items takes no operating mode, so this one list is expected on all passes of
    // the loop.
    const QList<Entry> system3 = {{"00", "インターバル通知機能", 40, 70},
        {"01", "インターバル時間", 40, 111}, {"02", "打刻表示", 40, 152},
        {"03", "リブート機能", 40, 193}, {"04", "リブート時間帯", 40, 234}};
    const struct {
        XSystem::_xmode mode;
        const QList<Entry>& system1;
        const QList<Entry>& system2;
    } cases[] = {
        {XSystem::Basic, kSystem1Basic, kSystem2Basic},
        {XSystem::Cloud, kSystem1Basic, kSystem2Basic},
        {XSystem::Velto, kSystem1Velto, system2Velto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            // The inner blocks end each page's trace before the next begins; without them a
            // failure on page 44 would also be labelled page 25 and page 27.
            SCOPED_TRACE("page 25");
            expectItems(System1Rules::itemsFor(c.mode), c.system1);
        }
        {
            SCOPED_TRACE("page 27");
            expectItems(System2Rules::itemsFor(c.mode), c.system2);
        }
        {
            SCOPED_TRACE("page 44");
            expectItems(System3Rules::items(), system3);
        }
    }
}

TEST(SystemRules, TitlesOfKnownAndUnknownIds)
{
    // The three title functions share one signature, so a function pointer lets a single table
    // cover them. An id without an entry comes back unchanged, as 99 does. Bar00 does too, which
    // shows that the prefix of a caption's touch id is not stripped: callers must pass the bare
    // id.
    const struct {
        QString (*title)(const QString&);
        const char* id;
        const char* want;
    } cases[] = {
        {&System1Rules::title, "07", "時計画面"},
        {&System1Rules::title, "00", "出勤日替時刻"},
        {&System1Rules::title, "13", "出退勤打刻エラー処理"},
        {&System1Rules::title, "99", "99"},
        {&System1Rules::title, "", ""},
        {&System2Rules::title, "12", "作業別時間集計"},
        {&System2Rules::title, "03", "カード読取OK音"},
        {&System2Rules::title, "14", "14"},
        {&System3Rules::title, "04", "リブート時間帯"},
        {&System3Rules::title, "05", "05"},
        {&System3Rules::title, "Bar00", "Bar00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.title(QString::fromLatin1(c.id)), U(c.want));
    }
    // The screens answer through the same tables, in every mode.
    for (XSystem::_xmode mode : {XSystem::Basic, XSystem::Velto}) {
        SCOPED_TRACE(mode);
        // Velto lists neither 00 on page 25 nor 12 on page 27, yet both must still have their
        // titles. The lookup knows all entries, whatever the mode displays.
        ModeGuard guard(mode);
        EXPECT_EQ(Form4Settei1System1::GetTitle(QStringLiteral("07")), U("時計画面"));
        EXPECT_EQ(Form4Settei1System1::GetTitle(QStringLiteral("00")), U("出勤日替時刻"));
        EXPECT_EQ(Form4Settei1System1::GetTitle(QStringLiteral("99")), QStringLiteral("99"));
        EXPECT_EQ(Form4Settei2System2::GetTitle(QStringLiteral("12")), U("作業別時間集計"));
        EXPECT_EQ(Form4Settei2System2::GetTitle(QStringLiteral("x")), QStringLiteral("x"));
        EXPECT_EQ(Form4Settei8System3::GetTitle(QStringLiteral("04")), U("リブート時間帯"));
    }
}

TEST(SystemRules, GreyedEntriesAndWhereEntriesOpen)
{
    for (const Entry& e : kSystem2Basic) {
        SCOPED_TRACE(e.id);
        // As a number the id can be tested against ranges: 10 and 11 are greyed, and 3 to 6 open
        // the sound picker. Neither rule depends on a setting or on the operating mode.
        const int n = QString::fromLatin1(e.id).toInt();
        EXPECT_EQ(System2Rules::isEnabledItem(QString::fromLatin1(e.id)), n != 10 && n != 11);
        EXPECT_EQ(System2Rules::opensSoundPicker(QString::fromLatin1(e.id)), n >= 3 && n <= 6);
    }
    // The interval switch governs 01 and the reboot switch governs 04. Both are also tried with
    // the opposite switch on, so mixing up the two arguments would fail.
    const struct {
        const char* id;
        bool interval, reboot, enabled;
    } page44[] = {
        {"00", false, false, true},
        {"01", false, true, false},
        {"01", true, false, true},
        {"02", false, false, true},
        {"03", false, false, true},
        {"04", true, false, false},
        {"04", false, true, true},
    };
    for (const auto& c : page44) {
        SCOPED_TRACE(std::string(c.id) + (c.interval ? " interval on" : "")
            + (c.reboot ? " reboot on" : ""));
        EXPECT_EQ(System3Rules::isEnabledItem(QString::fromLatin1(c.id), c.interval, c.reboot),
            c.enabled);
    }
    // Basic alone continues with page 30; these are the numbers that Next on page 44 passes to the
    // board.
    EXPECT_EQ(System3Rules::nextPage(XSystem::Basic), 30);
    EXPECT_EQ(System3Rules::nextPage(XSystem::Cloud), 32);
    EXPECT_EQ(System3Rules::nextPage(XSystem::Velto), 32);
}

TEST(SystemRules, DayChangeTimesMayDifferUpToTheLimit)
{
    // The rule is the plain distance in minutes, refused when it is greater than the limit: 601 -
    // 300 = 301 is over 300, while exactly 300 passes. The times 30 and 1410 lie an hour apart
    // around midnight but count as 1380. With a limit of -1 even a distance of 0 is too much.
    const struct {
        const char* name;
        int edited, other, limit;
        bool tooFar;
    } cases[] = {
        {"300 and 600 within 300", 300, 600, 300, false},
        {"300 and 601 beyond 300", 601, 300, 300, true},
        {"not across midnight: 30 and 1410 differ by 1380", 30, 1410, 1380, false},
        {"... and 1379 is too little", 30, 1410, 1379, true},
        {"limit unreadable (0): only equal times", 300, 300, 0, false},
        {"limit 0, one minute apart", 301, 300, 0, true},
        {"negative limit refuses equal times too", 300, 300, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance has no sign; the table has the edited time both below and above the other.
        EXPECT_EQ(System1Rules::dayChangeTooFar(c.edited, c.other, c.limit), c.tooFar);
    }
}

TEST(SystemRules, ModeBandsMayNotOverlapOnTheDayCircle)
{
    // Start and end of the edited band come first, then those of the other, in minutes of the day.
    // An end before its start runs past midnight: 1320 to 360 is 22:00 to 06:00, which shares 300
    // to 360 with the band 300 to 400 but nothing with 480 to 600. Ends are exclusive, so bands
    // may touch at 600.
    const struct {
        const char* name;
        int s, e, os, oe;
        bool overlap;
    } cases[] = {
        {"touching bands", 480, 600, 600, 720, false},
        {"touching the other way", 600, 720, 480, 600, false},
        {"one minute shared", 480, 601, 600, 720, true},
        {"both past midnight", 1260, 420, 1320, 360, true},
        {"both past midnight, far apart ends", 1439, 0, 1380, 1, true},
        {"edited covers midnight of the other", 0, 60, 120, 60, true},
        {"inside the other", 500, 550, 480, 600, true},
        {"identical bands", 480, 600, 480, 600, true},
        {"identical empty bands", 600, 600, 600, 600, true},
        {"edited unset: stored without comparison", -1, -1, 480, 600, false},
        {"other unset never refuses", 480, 600, -1, -1, false},
        {"empty band inside the other", 540, 540, 480, 600, true},
        {"empty band at the other's start", 480, 480, 480, 600, false},
        {"empty band at the other's end", 600, 600, 480, 600, false},
        {"empty band inside a band past midnight", 30, 30, 1380, 60, true},
        {"other empty inside the edited", 480, 600, 500, 500, true},
        {"past midnight against a morning band", 1320, 360, 480, 600, false},
        {"past midnight against an early band", 1320, 360, 300, 400, true},
        {"two empty bands", 500, 500, 600, 600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A band with equal start and end is a single point, not a whole day. At 540 it collides
        // with 480 to 600, at 480 or 600 it does not. Two identical bands collide even when they
        // are empty, and -1 marks an unset band, which never collides.
        EXPECT_EQ(System1Rules::bandsOverlap(c.s, c.e, c.os, c.oe), c.overlap);
    }
}

TEST(SystemRules, TheClockInDisabledBandMayNotRunPastMidnight)
{
    // Unlike the mode bands, this band is refused as soon as its end is smaller than its start.
    // Equal values pass, and so does the unset pair of -1, by the same comparison.
    const struct {
        int start, end;
        bool crosses;
    } cases[]
        = {{600, 600, false}, {600, 599, true}, {0, 1439, false}, {-1, -1, false}, {1439, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end);
        EXPECT_EQ(System1Rules::crossesMidnight(c.start, c.end), c.crosses);
    }
}

TEST(SystemRules, EachEntryRunsItsCheckAgainstTheOtherSetting)
{
    // Checks that need a second setting work in pairs: 00 and 01 name each other, and so do 04 and
    // 05. The same conflict is therefore found whichever of the two is edited.
    const struct {
        const char* id;
        System1Rules::Check check;
        const char* other;
    } cases[] = {
        {"00", System1Rules::DayChange, "退勤日替時刻"},
        {"01", System1Rules::DayChange, "出勤日替時刻"},
        {"02", System1Rules::StoreAtOnce, ""},
        {"04", System1Rules::ModeBand, "退勤モード"},
        {"05", System1Rules::ModeBand, "出勤モード"},
        {"06", System1Rules::ClockInDisabled, ""},
        {"13", System1Rules::StoreAtOnce, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(System1Rules::checkOf(QString::fromLatin1(c.id)), c.check);
        // The partner is given by its title. For a mode band that is not yet a row name, as the
        // rows carry (開始) or (終了) behind it.
        EXPECT_EQ(System1Rules::otherOf(QString::fromLatin1(c.id)), U(c.other));
    }
}

TEST(SystemRules, SoundGridAndChoice)
{
    const QList<System2Rules::SoundButton> grid = System2Rules::soundButtons();
    // Asserted, because the corner checks index the grid up to 19.
    ASSERT_EQ(grid.size(), 20);
    // Four buttons to a row, with x = 34 + 147 * (n % 4) and y = 92 + 48 * (n / 4). Button 10 is
    // in column 2 of row 2, counted from 0: 34 + 294 = 328 and 92 + 96 = 188.
    const struct {
        int n, x, y;
    } corners[] = {{0, 34, 92}, {3, 475, 92}, {4, 34, 140}, {10, 328, 188}, {15, 475, 236},
        {16, 34, 284}, {19, 475, 284}};
    for (const auto& c : corners) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(grid.at(c.n).id, QString::number(c.n));
        EXPECT_EQ(grid.at(c.n).x, c.x);
        EXPECT_EQ(grid.at(c.n).y, c.y);
    }
    // Only the exact ids of the grid count as sounds. 07 is refused although it reads as 7, and
    // the ids of other items on the screen give -1 as well, so a touch can be sorted by this
    // result.
    const struct {
        const char* id;
        int sound;
    } ids[] = {{"0", 0}, {"7", 7}, {"19", 19}, {"20", -1}, {"-1", -1}, {"07", -1}, {"", -1},
        {"Snd_Sound", -1}, {"Pop_Err", -1}};
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(System2Rules::soundOf(QString::fromLatin1(c.id)), c.sound);
    }
    // The current choice comes first, the touched sound second. Touching the chosen sound again
    // clears it to -1; another sound replaces it. Sound 0 is a valid choice, so having none must
    // be tested as -1 and not as zero.
    EXPECT_EQ(System2Rules::toggledChoice(7, 7), -1);
    EXPECT_EQ(System2Rules::toggledChoice(3, 12), 12);
    EXPECT_EQ(System2Rules::toggledChoice(-1, 0), 0);
}

TEST(SystemRules, VolumeEntriesAndTheirTests)
{
    // This rule goes by title, not by id. The touch and buzzer volumes share one kind, the
    // internal speaker has its own, and an entry that is no volume gets NoVolume.
    const struct {
        const char* title;
        System2Rules::VolumeKind kind;
    } cases[]
        = {{"タッチ音量", System2Rules::BuzzerVolume}, {"ブザー音量", System2Rules::BuzzerVolume},
            {"内部スピーカー音量", System2Rules::SpeakerVolume},
            {"バックライト点灯時間", System2Rules::NoVolume}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(System2Rules::volumeKindOf(U(c.title)), c.kind);
    }
}

TEST(SystemRules, TheRebootBandIsEditedInWholeHours)
{
    // Minutes are divided by 60 without rounding: a stored 90 is shown as 1, and writing that 1
    // back stores 60, so the odd half hour is lost. Typed hours are multiplied by 60, which makes
    // 23 into 1380.
    const struct {
        int stored, shown, typed, written;
    } cases[] = {{180, 3, 4, 240}, {90, 1, 1, 60}, {0, 0, 23, 1380}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(System3Rules::minutesToHours(c.stored), c.shown);
        EXPECT_EQ(System3Rules::hoursToMinutes(c.typed), c.written);
    }
    // The switch and the hour have similar titles; the conversion to hours is meant for the hour
    // alone.
    EXPECT_TRUE(System3Rules::isRebootBand(U("リブート時間帯")));
    EXPECT_FALSE(System3Rules::isRebootBand(U("リブート機能")));
    // The start of the band in minutes plus an offset in seconds: 180 minutes is 3:00:00, and 1062
    // seconds is 17 minutes 42 seconds. The hour is written without a leading zero.
    EXPECT_EQ(
        System3Rules::rebootTimeText(XSystem::rebootTimeFor(180, 1062)), U("リブート時刻 3:17:42"));
    // The offset 3599 reaches the last second of the hour that starts at 1380 minutes, still on
    // the same day.
    EXPECT_EQ(System3Rules::rebootTimeText(XSystem::rebootTimeFor(1380, 3599)),
        U("リブート時刻 23:59:59"));
}
