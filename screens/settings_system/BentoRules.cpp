/*
 * Keeps the lunch-box entries in one constant table and answers questions about them by id. The
 * menu rows and the titles are both read from that table, so an id carries the same title in the
 * menu and in its editor. The checks depend on their arguments alone and hold no state.
 */
#include "BentoRules.h"

#include "ListLayout.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

struct Row {
    const char* id;
    const char* title;
    short x;
    short y;
};

const Row kItems[] = {{"00", "弁当受付時間帯1", 40, 70}, {"01", "弁当受付時間帯2", 40, 111},
    {"02", "弁当受付時間帯3", 40, 152}, {"03", "弁当受付時間帯4", 40, 193},
    {"04", "弁当受付日数", 422, 70}, {"05", "弁当締切前データ送信", 422, 111},
    {"06", "食券の印刷", 422, 152}, {"07", "食券2枚印刷", 422, 193},
    {"08", "食券用紙切れ時の処理", 422, 234}, {"09", "食券のフォーマット", 422, 275}};

} // namespace

QList<BentoRules::MenuItem> BentoRules::items()
{
    QList<MenuItem> out;
    for (const Row& r : kItems)
        out.append({QString::fromLatin1(r.id), L(r.title), r.x, r.y});
    return out;
}

QString BentoRules::title(const QString& id)
{
    return ListLayout::titleIn(kItems, id);
}

bool BentoRules::isEnabledItem(const QString& id, bool ticketPrint)
{
    if (id == QLatin1String("07") || id == QLatin1String("08") || id == QLatin1String("09"))
        return ticketPrint;
    return true;
}

bool BentoRules::ticketPrintOn(int value)
{
    return value > 0;
}

QString BentoRules::backgroundPattern(const QString& id)
{
    if (id == QLatin1String("09"))
        return L("../Parts/設定系/弁当/背景_%1_設定%2.png");
    // Here %1 is the only place to fill; entry 09 above adds %2.
    return L("../Parts/設定系/弁当/背景_%1.png");
}

bool BentoRules::isOrderWindow(const QString& id)
{
    return id == QLatin1String("00") || id == QLatin1String("01") || id == QLatin1String("02")
        || id == QLatin1String("03");
}

// Equal times pass: 5 to 5 is accepted, 5 to 4 is refused.
bool BentoRules::crossesMidnight(int start, int end)
{
    return end < start;
}
