/*
 * Builds the entry list of a settings page, sorts its entries by the kind of editor they need, and
 * lays out the sound picker. Entries are told apart by id, except for the volume test, which goes
 * by title. A tap in the picker runs through soundOf() to get a number and then toggledChoice() to
 * get the new choice, with -1 standing for none in both.
 */
#include "System2Rules.h"

#include "ListLayout.h"
#include "XSystem.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

using Row = ListLayout::TitleRow;

const Row kTitles[] = {{"00", "タッチ音量"}, {"01", "ブザー音量"}, {"02", "内部スピーカー音量"},
    {"03", "カード読取OK音"}, {"04", "カード読取NG音"}, {"05", "出勤音"}, {"06", "退勤音"},
    {"07", "バックライト点灯時間"}, {"08", "二重打刻有効秒数"}, {"09", "二重事由有効秒数"},
    {"10", "複数区分選択"}, {"11", "複数区分選択有効秒数"}, {"12", "作業別時間集計"},
    {"13", "視覚障がい者対応"}};

// Keeps the table's order; an id that matches no row leaves the list whole.
QStringList idsExcept(const QString& left)
{
    QStringList ids;
    for (const Row& r : kTitles)
        if (left != QLatin1String(r.id))
            ids << QString::fromLatin1(r.id);
    return ids;
}

} // namespace

QList<System2Rules::MenuItem> System2Rules::itemsForBasic()
{
    return ListLayout::twoColumns(idsExcept(QString()), &System2Rules::title);
}

QList<System2Rules::MenuItem> System2Rules::itemsForVelto()
{
    return ListLayout::twoColumns(idsExcept(QStringLiteral("12")), &System2Rules::title);
}

QList<System2Rules::MenuItem> System2Rules::itemsFor(int mode)
{
    return mode == XSystem::Velto ? itemsForVelto() : itemsForBasic();
}

QString System2Rules::title(const QString& id)
{
    return ListLayout::titleIn(kTitles, id);
}

bool System2Rules::isEnabledItem(const QString& id)
{
    return id != QLatin1String("10") && id != QLatin1String("11");
}

bool System2Rules::opensSoundPicker(const QString& id)
{
    // Text that is not a number converts to 0, which lies outside the range and gives false.
    const int n = id.toInt();
    return n >= 3 && n <= 6;
}

// The comparison is on the exact title, so these literals must stay equal to the ones in kTitles.
System2Rules::VolumeKind System2Rules::volumeKindOf(const QString& title)
{
    if (title == L("タッチ音量") || title == L("ブザー音量"))
        return BuzzerVolume;
    if (title == L("内部スピーカー音量"))
        return SpeakerVolume;
    return NoVolume;
}

QString System2Rules::speakerTestFile()
{
    return QStringLiteral("/HVX/app/Sound/def/0.wav");
}

QList<System2Rules::SoundButton> System2Rules::soundButtons()
{
    static const short xs[4] = {34, 181, 328, 475};
    QList<SoundButton> out;
    // Column is n % 4 and row is n / 4: sound 6 sits at x 328, y 92 + 48 = 140.
    for (int n = 0; n < SoundCount; ++n)
        out.append({QString::number(n), xs[n % 4], short(92 + 48 * (n / 4))});
    return out;
}

int System2Rules::soundOf(const QString& id)
{
    bool ok = false;
    const int n = id.toInt(&ok);
    // Only the buttons' own ids: plain decimal numbers of the grid.
    if (!ok || n < 0 || n >= SoundCount || id != QString::number(n))
        return -1;
    // Getting here means the text was in its plain form: "7" gives 7, while "07" was refused
    // because it differs from "7".
    return n;
}

int System2Rules::toggledChoice(int current, int tapped)
{
    return tapped == current ? -1 : tapped;
}
