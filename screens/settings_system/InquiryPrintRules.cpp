/*
 * Answers what the list and the editor of the inquiry and print settings ask: which entries a mode
 * has and where they stand, what they are called, which switch enables them and whether two day
 * counts agree. Nearly all of it is looked up by entry id in one table, kTitles. Nothing is stored
 * or drawn here.
 */
#include "InquiryPrintRules.h"

#include "ListLayout.h"
#include "XSystem.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

struct Row {
    const char* id;
    const char* title;
    const char* enabledBy; // empty: always
};

// The third column names a setting and must match its stored name exactly. It repeats the title of
// the inquiry the print belongs to: "09" depends on 個人別勤務照会, the title of "02".
const Row kTitles[] = {{"00", "シフト確認", ""}, {"01", "個人別届出", ""},
    {"02", "個人別勤務照会", ""}, {"03", "個人別実績照会", ""}, {"04", "日別勤務照会", ""},
    {"05", "日別勤務エラー照会", ""}, {"06", "アラート照会", ""}, {"07", "データ照会日数", ""},
    {"08", "修正データの入力範囲", ""}, {"09", "個人別勤務照会印刷", "個人別勤務照会"},
    {"10", "個人別実績照会印刷", "個人別実績照会"}, {"11", "日別勤務照会印刷", "日別勤務照会"},
    {"12", "日別勤務エラー照会印刷", "日別勤務エラー照会"},
    {"13", "アラート照会印刷", "アラート照会"}, {"20", "個人別打刻照会", ""},
    {"21", "日別打刻照会", ""}, {"22", "個人別打刻照会印刷", "個人別打刻照会"},
    {"23", "日別打刻照会印刷", "日別打刻照会"}};

const Row* rowOf(const QString& id)
{
    for (const Row& r : kTitles)
        if (id == QLatin1String(r.id))
            return &r;
    return nullptr;
}

// Places one column by itself, since twoColumns would put seven of Velto's nine entries on the
// left. The third id (i = 2) stands at 70 + 41 * 2 = 152.
QList<InquiryPrintRules::MenuItem> column(const QStringList& ids, short x)
{
    QList<InquiryPrintRules::MenuItem> out;
    for (int i = 0; i < ids.size(); ++i)
        out.append({ids.at(i), InquiryPrintRules::title(ids.at(i)), x,
            short(ListLayout::Top + ListLayout::Step * i)});
    return out;
}

} // namespace

QList<InquiryPrintRules::MenuItem> InquiryPrintRules::itemsForBasic()
{
    QStringList ids;
    // Gives "00" to "13". With seven rows to a column each print stands beside its inquiry: "02"
    // and "09" both fall on row 2, y 152.
    for (int n = 0; n <= 13; ++n)
        ids << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return ListLayout::twoColumns(ids, &InquiryPrintRules::title);
}

QList<InquiryPrintRules::MenuItem> InquiryPrintRules::itemsForVelto()
{
    // Five inquiries on the left, their four prints on the right.
    return column({QStringLiteral("00"), QStringLiteral("20"), QStringLiteral("03"),
                      QStringLiteral("21"), QStringLiteral("06")},
               ListLayout::Left)
        + column({QStringLiteral("22"), QStringLiteral("10"), QStringLiteral("23"),
                     QStringLiteral("13")},
            ListLayout::Right);
}

QList<InquiryPrintRules::MenuItem> InquiryPrintRules::itemsFor(int mode)
{
    return mode == XSystem::Velto ? itemsForVelto() : itemsForBasic();
}

QString InquiryPrintRules::title(const QString& id)
{
    // An unknown id is returned as its own title.
    const Row* r = rowOf(id);
    return r ? L(r->title) : id;
}

QString InquiryPrintRules::switchOf(const QString& id)
{
    // An unknown id gives an empty name, just like an entry without a switch.
    const Row* r = rowOf(id);
    return r ? L(r->enabledBy) : QString();
}

QStringList InquiryPrintRules::switches()
{
    // Covers the prints of both modes, whichever is running. No switch occurs twice in the table,
    // so the list has no duplicates.
    QStringList out;
    for (const Row& r : kTitles)
        if (*r.enabledBy)
            out << L(r.enabledBy);
    return out;
}

bool InquiryPrintRules::switchOn(int value)
{
    return value == 1;
}

InquiryPrintRules::CrossCheck InquiryPrintRules::crossCheckOf(const QString& id)
{
    if (id == QLatin1String("07"))
        return InquiryDays;
    if (id == QLatin1String("08"))
        return CorrectionRange;
    return NoCrossCheck;
}

QString InquiryPrintRules::otherOf(const QString& id)
{
    switch (crossCheckOf(id)) {
    case InquiryDays:
        return L("修正データの入力範囲");
    case CorrectionRange:
        return L("データ照会日数");
    case NoCrossCheck:
        break;
    }
    return QString();
}

QString InquiryPrintRules::crossCheckMessage(const QString& id, int entered, int other)
{
    // Equal counts pass in both directions. With a correction range of 31, entering 30 inquiry
    // days gives the message and 31 does not; an entry without a counterpart never gives one.
    switch (crossCheckOf(id)) {
    case InquiryDays:
        return entered < other ? L("修正データの入力範囲を下回っています。") : QString();
    case CorrectionRange:
        return entered > other ? L("データ照会日数を超えています。") : QString();
    case NoCrossCheck:
        break;
    }
    return QString();
}
