/*
 * Lists five entries in a single column and holds the small decisions around them: which are
 * enabled, which page follows, and how reboot times convert and print. All functions depend on
 * their arguments alone.
 */
#include "System3Rules.h"

#include "ListLayout.h"
#include "XSystem.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

using Row = ListLayout::TitleRow;

const Row kTitles[] = {{"00", "インターバル通知機能"}, {"01", "インターバル時間"},
    {"02", "打刻表示"}, {"03", "リブート機能"}, {"04", "リブート時間帯"}};

} // namespace

QList<System3Rules::MenuItem> System3Rules::items()
{
    QList<MenuItem> out;
    short y = 70;
    for (const Row& r : kTitles) {
        out.append({QString::fromLatin1(r.id), L(r.title), 40, y});
        // One row is 41 high, so the five entries stand at y 70, 111, 152, 193 and 234.
        y = short(y + 41);
    }
    return out;
}

QString System3Rules::title(const QString& id)
{
    return ListLayout::titleIn(kTitles, id);
}

bool System3Rules::isEnabledItem(const QString& id, bool intervalOn, bool rebootOn)
{
    if (id == QLatin1String("01"))
        return intervalOn;
    if (id == QLatin1String("04"))
        return rebootOn;
    return true;
}

int System3Rules::nextPage(int mode)
{
    // Every mode other than Basic goes to 32.
    return mode == XSystem::Basic ? 30 : 32;
}

// Matches the exact title, so this literal must change together with row 04 of kTitles.
bool System3Rules::isRebootBand(const QString& title)
{
    return title == L("リブート時間帯");
}

int System3Rules::minutesToHours(int minutes)
{
    return minutes / 60;
}

int System3Rules::hoursToMinutes(int hours)
{
    return hours * 60;
}

QString System3Rules::rebootTimeText(const QTime& t)
{
    return L("リブート時刻 %1").arg(t.toString(QStringLiteral("h:mm:ss")));
}
