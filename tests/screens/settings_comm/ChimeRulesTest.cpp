// The chime and clock pages' rules as tables: the menu, the schedule's
// places and time text, the invalid-entry rule, the sort, the time check and
// the sound picker's ids.
#include "ChimeRules.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

using E = ChimeRules::Entry;

// Pads a case's leading entries with default ones up to Slots, so a case lists just the entries
// that matter. The sort cases count on a default entry being equal to {-1, -1}: unset pairs
// written out in an input are matched by padding in the expected list. A longer list would come
// back uncut.
QList<E> entries(std::initializer_list<E> first)
{
    QList<E> out(first);
    while (out.size() < ChimeRules::Slots)
        out << E();
    return out;
}

} // namespace

TEST(ChimeRules, TheMenuGreysWhatTheChoicesLeaveMeaningless)
{
    QStringList ids;
    for (const auto& e : ChimeRules::menuEntries())
        ids << QLatin1String(e.id);
    // Order counts here as well as content, and the same ids drive the greying loop below.
    EXPECT_EQ(ids, (QStringList{"00", "01", "02", "03", "04", "05", "06", "07"}));
    EXPECT_EQ(ChimeRules::menuTitle("00"), QStringLiteral("チャイムの時刻"));
    EXPECT_EQ(ChimeRules::menuTitle("07"), QStringLiteral("NTPサーバーの同期時刻"));
    // An id outside the menu comes back as its own title, not as an empty text.
    EXPECT_EQ(ChimeRules::menuTitle("08"), QStringLiteral("08"));
    EXPECT_EQ(ChimeRules::menuTitle("Bar01"), QStringLiteral("Bar01"));
    // Entry 02 depends on contact alone, 06 and 07 on ntp alone; the four rows cover every
    // combination, so a rule that mixes the two flags fails in at least one.
    const struct {
        bool contact, ntp;
        QStringList greyed;
    } cases[] = {
        {false, false, {"02", "06", "07"}},
        {true, false, {"06", "07"}},
        {false, true, {"02"}},
        {true, true, {}},
    };
    for (const auto& c : cases) {
        QStringList greyed;
        for (const QString& id : ids)
            if (!ChimeRules::menuEnabled(id, c.contact, c.ntp))
                greyed << id;
        EXPECT_EQ(greyed, c.greyed) << c.contact << c.ntp;
    }
}

TEST(ChimeRules, EntriesStandFiveARowAndShowTheirTime)
{
    // Columns are 116 px apart and rows 40 px. Slot 13 is column 3 of row 2: x = 33 + 3 * 116 =
    // 381, y = 138 + 2 * 40 = 218.
    const struct {
        int slot, x, y;
    } places[] = {{0, 33, 138}, {4, 497, 138}, {5, 33, 178}, {13, 381, 218}, {19, 497, 258}};
    for (const auto& p : places) {
        EXPECT_EQ(ChimeRules::entryX(p.slot), p.x) << p.slot;
        EXPECT_EQ(ChimeRules::entryY(p.slot), p.y) << p.slot;
    }
    // Times are minutes from midnight: 540 / 60 gives 09:00. 1440 still has a text, though the
    // keypad check below refuses it, and an unset time shows as nothing.
    const QList<QPair<int, const char*>> texts
        = {{540, "09:00"}, {1439, "23:59"}, {1440, "24:00"}, {0, "00:00"}, {-1, ""}};
    for (const auto& t : texts)
        EXPECT_EQ(ChimeRules::timeText(t.first), QLatin1String(t.second)) << t.first;
    EXPECT_TRUE(ChimeRules::isTab(QStringLiteral("毎日")));
    EXPECT_TRUE(ChimeRules::isTab(QStringLiteral("土")));
    EXPECT_FALSE(ChimeRules::isTab(QStringLiteral("月曜")));
    EXPECT_FALSE(ChimeRules::isTab(QStringLiteral("Sort")));
}

TEST(ChimeRules, AnEntryWithOnlyATimeOrOnlyASoundIsCleared)
{
    // The last pair is midnight with sound 0, a complete entry: zero counts as set, and -1 marks a
    // missing half.
    QList<E> list = {{600, 3}, {600, -1}, {-1, 4}, {-1, -1}, {0, 0}};
    EXPECT_TRUE(ChimeRules::clearInvalid(&list));
    EXPECT_EQ(list, (QList<E>{{600, 3}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 0}}));
    // The result tells whether anything was cleared, so a second pass over the same list reports
    // false.
    EXPECT_FALSE(ChimeRules::clearInvalid(&list));
}

TEST(ChimeRules, ASortOrdersByTimeStablyWithUnsetEntriesLast)
{
    // Times past 1439 go behind even the unset entries and lose their sound too, which counts as a
    // change.
    const struct {
        const char* name;
        QList<E> in;
        QList<E> out;
        bool changed;
    } cases[] = {
        {"unset entries after every set one", entries({{-1, -1}, {720, 1}, {-1, -1}, {480, 2}}),
            entries({{480, 2}, {720, 1}}), true},
        {"equal times keep their order, each sound with its time",
            entries({{600, 5}, {540, 7}, {600, 3}, {540, 1}}),
            entries({{540, 7}, {540, 1}, {600, 5}, {600, 3}}), true},
        {"already in order: nothing changes", entries({{480, 2}, {720, 1}}),
            entries({{480, 2}, {720, 1}}), false},
        {"an empty tab", entries({}), entries({}), false},
        {"a time beyond the day sorts last and comes back unset",
            entries({{1500, 4}, {1439, 9}, {0, 2}}), entries({{0, 2}, {1439, 9}}), true},
        {"a time beyond the day moves even behind the unset entries", entries({{0, 2}, {1500, 4}}),
            entries({{0, 2}}), true},
        {"a full tab reversed",
            [] {
                QList<E> l;
                for (int i = 0; i < 20; ++i)
                    l << E{1000 - 10 * i, i};
                return l;
            }(),
            [] {
                // Times run from 1000 down to 810 in the input, so the sorted list starts with
                // sound 19 at 810 and ends with sound 0 at 1000.
                QList<E> l;
                for (int i = 19; i >= 0; --i)
                    l << E{1000 - 10 * i, i};
                return l;
            }(),
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChimeRules::Sorted s = ChimeRules::sort(c.in);
        EXPECT_EQ(s.entries, c.out);
        EXPECT_EQ(s.changed, c.changed);
    }
}

TEST(ChimeRules, TheKeypadsTimeMustLieWithinTheDay)
{
    const struct {
        QList<int> values;
        bool refused;
    } cases[] = {{{1439}, false}, {{0}, false}, {{1440}, true}, {{-1}, true}, {{}, true}};
    // An empty list is refused like a bad time; -99 just labels that case in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(ChimeRules::isTimeOutOfRange(c.values), c.refused) << c.values.value(0, -99);
    EXPECT_EQ(ChimeRules::timeRangeMessage(), QStringLiteral("入力可能範囲は00:00～23:59です。"));
}

TEST(ChimeRules, SoundButtonsAreNamedByTwoDigits)
{
    // Exactly two digits from 00 to 19 name a sound; other ids give -1, even Snd_5 with its single
    // digit.
    const QList<QPair<const char*, int>> ids
        = {{"Snd_00", 0}, {"Snd_07", 7}, {"Snd_19", 19}, {"Snd_20", -1}, {"Snd_AB", -1},
            {"Snd_5", -1}, {"Snd_Back", -1}, {"Snd_Sound", -1}, {"Snd_-1", -1}, {"Xnd_03", -1}};
    for (const auto& i : ids)
        EXPECT_EQ(ChimeRules::soundOf(QLatin1String(i.first)), i.second) << i.first;
    EXPECT_EQ(ChimeRules::soundId(5), QStringLiteral("Snd_05"));
    // Four buttons a row, 147 px by 48 px apart: sound 19 is column 3 of row 4, so x = 34 + 441
    // and y = 92 + 192.
    const struct {
        int n, x, y;
    } places[] = {{0, 34, 92}, {3, 475, 92}, {4, 34, 140}, {19, 475, 284}};
    for (const auto& p : places) {
        EXPECT_EQ(ChimeRules::soundX(p.n), p.x) << p.n;
        EXPECT_EQ(ChimeRules::soundY(p.n), p.y) << p.n;
    }
}
