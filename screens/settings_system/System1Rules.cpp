/*
 * Builds the entry list of one settings page and judges whether an edited time or band may be
 * stored. The entry id drives both halves: it selects the title, the check to run and the setting
 * to compare with. Nothing is kept between calls, so the values to compare are passed in as plain
 * numbers.
 */
#include "System1Rules.h"

#include "ListLayout.h"
#include "XSystem.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

using Row = ListLayout::TitleRow;

const Row kTitles[] = {{"00", "出勤日替時刻"}, {"01", "退勤日替時刻"}, {"02", "外出再入日替時刻"},
    {"03", "事由日替時刻"}, {"04", "出勤モード"}, {"05", "退勤モード"}, {"06", "出勤無効時間帯"},
    {"07", "時計画面"}, {"08", "時計表示"}, {"09", "タッチ選択優先"}, {"10", "タッチ選択優先秒数"},
    {"11", "時計画面に戻る時間"}, {"12", "第1画面に戻る秒数"}, {"13", "出退勤打刻エラー処理"}};

// Whether minute m lies in the band [s, e) on the 24-hour circle.
bool covers(int s, int e, int m)
{
    if (s < e)
        return m >= s && m < e;
    if (e < s)
        return m >= s || m < e;
    return false;
}

// Whether minute m lies strictly between the band's start and end.
bool strictlyInside(int s, int e, int m)
{
    if (s < e)
        return m > s && m < e;
    if (e < s)
        return m > s || m < e;
    return false;
}

} // namespace

QList<System1Rules::MenuItem> System1Rules::itemsForBasic()
{
    QStringList ids;
    for (const Row& r : kTitles)
        ids << QString::fromLatin1(r.id);
    return ListLayout::twoColumns(ids, &System1Rules::title);
}

QList<System1Rules::MenuItem> System1Rules::itemsForVelto()
{
    const QStringList ids = {QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06"),
        QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"),
        QStringLiteral("11"), QStringLiteral("12")};
    return ListLayout::twoColumns(ids, &System1Rules::title);
}

QList<System1Rules::MenuItem> System1Rules::itemsFor(int mode)
{
    return mode == XSystem::Velto ? itemsForVelto() : itemsForBasic();
}

QString System1Rules::title(const QString& id)
{
    return ListLayout::titleIn(kTitles, id);
}

System1Rules::Check System1Rules::checkOf(const QString& id)
{
    if (id == QLatin1String("00") || id == QLatin1String("01"))
        return DayChange;
    if (id == QLatin1String("04") || id == QLatin1String("05"))
        return ModeBand;
    if (id == QLatin1String("06"))
        return ClockInDisabled;
    // Entries 02 and 03 also land here, although they are day-change times too.
    return StoreAtOnce;
}

// Gives the partner's title text, not its id, and an empty string for entries that have no
// partner.
QString System1Rules::otherOf(const QString& id)
{
    if (id == QLatin1String("00"))
        return L("退勤日替時刻");
    if (id == QLatin1String("01"))
        return L("出勤日替時刻");
    if (id == QLatin1String("04"))
        return L("退勤モード");
    if (id == QLatin1String("05"))
        return L("出勤モード");
    return QString();
}

bool System1Rules::dayChangeTooFar(int edited, int other, int limit)
{
    return qAbs(edited - other) > limit;
}

bool System1Rules::bandsOverlap(int s, int e, int os, int oe)
{
    // This test must come before the one for identical bands: two unset bands are also equal and
    // would otherwise count as overlapping.
    if (s < 0 && e < 0)
        return false;
    if (s == os && e == oe)
        return true;
    if (os < 0 && oe < 0)
        return false;
    // covers() accepts no minute of such a band, so the scan below would miss it. 600 to 600
    // overlaps 540 to 660, but not 600 to 660.
    if (s == e)
        return strictlyInside(os, oe, s);
    if (os == oe)
        return strictlyInside(s, e, os);
    // 1380 to 60 and 0 to 120 meet at minute 0; 540 to 600 and 600 to 660 share no minute.
    for (int m = 0; m < 24 * 60; ++m)
        if (covers(s, e, m) && covers(os, oe, m))
            return true;
    return false;
}

bool System1Rules::crossesMidnight(int start, int end)
{
    return end < start;
}
