/*
 * Keeps the menu rows, titles and explanation pictures in fixed tables and answers lookups from
 * them. Row lists are built anew from a table on each call, so a caller may change its copy. The
 * title lookups walk the same tables, so a row added to one appears in its menu and resolves its
 * title together. Pictures are looked up by title rather than id, so a changed title needs the
 * same change in the picture table.
 */
#include "TsushinMenuRules.h"

#include <QDateTime>

namespace
{

struct Row {
    const char* id;
    const char* title;
    short x;
    short y;
};

// Ids must stay unique over this table, kCloud and kVelto, because tsushinTitle searches all three
// without knowing the mode. Rows stand 41 pixels apart.
const Row kBasic[] = {
    {"00", "USBメモリへ書込み", 30, 70},
    {"01", "USBメモリの読込み", 30, 111},
    {"02", "USBへログの書込み", 30, 152},
    {"03", "全打刻データの書込み", 30, 193},
    {"04", "バックアップ", 30, 234},
    {"05", "リストア", 30, 275},
    {"06", "時刻同期", 30, 316},
    // Alone at the top of a second column.
    {"07", "モデム着信", 480, 70},
};
const Row kCloud[] = {
    {"10", "センター接続確認", 30, 70},
    {"11", "未送信打刻送信", 30, 111},
    {"12", "全打刻送信", 30, 152},
    {"13", "時刻同期", 30, 193},
};
const Row kVelto[] = {
    {"20", "ヴェルト接続確認", 30, 70},
    {"21", "更新データ受信", 30, 111},
    {"22", "未送信打刻送信", 30, 152},
    {"23", "指定期間打刻送信", 30, 193},
    {"24", "時刻同期", 30, 234},
};
// These ids repeat 00 to 03 of kBasic with other titles, so they are searched by maintenanceTitle
// alone and must not join the tsushinTitle search.
const Row kMaintenance[] = {
    {"00", "USBへ打刻の書込み", 30, 70},
    {"01", "USBへログの書込み", 30, 111},
    {"02", "USBへバックアップ", 30, 152},
    {"03", "USBからリストア", 30, 193},
};

template <size_t N> QList<TsushinMenuRules::MenuItem> toItems(const Row (&rows)[N])
{
    QList<TsushinMenuRules::MenuItem> out;
    for (const Row& r : rows)
        out.append({QString::fromLatin1(r.id), QString::fromUtf8(r.title), r.x, r.y});
    return out;
}

// Writes `found` on a hit only, so the caller has to set it to false first.
template <size_t N> QString titleIn(const Row (&rows)[N], const QString& id, bool* found)
{
    for (const Row& r : rows) {
        if (id == QLatin1String(r.id)) {
            *found = true;
            return QString::fromUtf8(r.title);
        }
    }
    return QString();
}

struct Picture {
    const char* title;
    const char* path;
};

// The file names don't follow from the titles: センター接続確認 has its picture under 説明_接続確認_クラウド.png,
// which the general pattern would miss. The time sync picture is shared with kVeltoPictures.
const Picture kCloudPictures[] = {
    {"センター接続確認", "../Parts/通信CloudVelto/説明_接続確認_クラウド.png"},
    {"未送信打刻送信", "../Parts/通信CloudVelto/説明_未送信打刻送信_クラウド.png"},
    {"全打刻送信", "../Parts/通信CloudVelto/説明_全打刻送信_クラウド.png"},
    {"時刻同期", "../Parts/通信CloudVelto/説明_時刻同期_クラウドヴェルト.png"},
};
const Picture kVeltoPictures[] = {
    {"ヴェルト接続確認", "../Parts/通信CloudVelto/説明_接続確認_ヴェルト.png"},
    {"更新データ受信", "../Parts/通信CloudVelto/説明_更新データ受信_ヴェルト.png"},
    {"未送信打刻送信", "../Parts/通信CloudVelto/説明_未送信打刻送信_ヴェルト.png"},
    {"指定期間打刻送信", "../Parts/通信CloudVelto/説明_指定期間打刻送信_ヴェルト.png"},
    {"時刻同期", "../Parts/通信CloudVelto/説明_時刻同期_クラウドヴェルト.png"},
};

template <size_t N> QString pictureIn(const Picture (&pictures)[N], const QString& title)
{
    for (const Picture& p : pictures)
        if (title == QString::fromUtf8(p.title))
            return QString::fromUtf8(p.path);
    return QString();
}

} // namespace

QList<TsushinMenuRules::MenuItem> TsushinMenuRules::tsushinItems(int mode)
{
    switch (mode) {
    case 1:
        return toItems(kCloud);
    case 2:
        return toItems(kVelto);
    default:
        return toItems(kBasic);
    }
}

QList<TsushinMenuRules::MenuItem> TsushinMenuRules::maintenanceItems()
{
    return toItems(kMaintenance);
}

// The first table with the id wins: "13" is absent from kBasic, is found in kCloud and gives 時刻同期.
// "08" has no row in any table, so it is answered apart.
QString TsushinMenuRules::tsushinTitle(const QString& id)
{
    bool found = false;
    QString title = titleIn(kBasic, id, &found);
    if (!found)
        title = titleIn(kCloud, id, &found);
    if (!found)
        title = titleIn(kVelto, id, &found);
    if (!found && id == QLatin1String("08"))
        return QStringLiteral("通信履歴");
    return found ? title : id;
}

QString TsushinMenuRules::maintenanceTitle(const QString& id)
{
    bool found = false;
    const QString title = titleIn(kMaintenance, id, &found);
    return found ? title : id;
}

QString TsushinMenuRules::lastSuccessText(qint64 secs)
{
    // A failed read leaves 0; a time before 1970 is no record either.
    if (secs <= 0)
        return QStringLiteral("履歴なし");
    // In this format MM is the month and mm the minutes. At UTC+9, 86400 seconds reads "1970/01/02
    // 09:00".
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy/MM/dd hh:mm"));
}

bool TsushinMenuRules::hasRunButton(const QString& id)
{
    // Text that is no number converts to 0 and so falls outside the range; "07" converts to 7.
    const int n = id.toInt();
    return n >= 7 && n <= 9;
}

QString TsushinMenuRules::tsushinReportImage(int mode, const QString& title, bool* unknown)
{
    *unknown = false;
    const QString pattern = mode == 1 || mode == 2
        ? QStringLiteral("../Parts/通信CloudVelto/説明_%1.png")
        : QStringLiteral("../Parts/通信Basic/説明_%1.png");
    const QString fromPattern = QString(pattern).replace(QStringLiteral("%1"), title);
    QString fixed;
    if (mode == 1)
        fixed = pictureIn(kCloudPictures, title);
    else if (mode == 2)
        fixed = pictureIn(kVeltoPictures, title);
    else
        return fromPattern;
    // An empty path means the title is not in the mode's table, since each table entry has a path.
    if (!fixed.isEmpty())
        return fixed;
    *unknown = true;
    return fromPattern;
}

QString TsushinMenuRules::maintenanceReportPattern()
{
    return QStringLiteral("../Parts/メンテナンス/説明_%1.png");
}
