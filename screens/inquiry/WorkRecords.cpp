/*
 * Loads the stamps of one row from the store and keeps them as display-ready records keyed by row,
 * kind and slot. loadDakokuData runs the queries for a row once, and each loader passes its stamps
 * to appendDakokuData, which works out minutes, text and the corrected mark. Places without a
 * stamp get an empty record, so every column loaded for a row has an entry. Categories and time
 * item kinds have to be set before loading, as they are used during it.
 */
#include "WorkRecords.h"

#include "Keypad.h"
#include "MyDebug.h"

#include <QDateTime>

namespace
{

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

} // namespace

WorkRecords::WorkRecords(Twin twin)
    : twin(twin)
{
}

void WorkRecords::setCategories(
    const QList<DBPanel::KinkuItem>& kinkuList, const QList<DBPanel::JiyuuItem>& jiyuuList)
{
    kinkus = kinkuList;
    jiyuus = jiyuuList;
}

// These are the kinds the stamps are stored under; the records themselves are filed under the
// fixed column kinds 5000 and 5001.
void WorkRecords::setTimeItemKinds(int first, int second)
{
    timeItemKind1 = first;
    timeItemKind2 = second;
}

QString WorkRecords::toDakokuDataColumnID(int kind, int slot)
{
    return QStringLiteral("%1_%2").arg(kind).arg(slot);
}

// Must give the same string as the overload taking a column key: row "20240501", kind 103 and slot
// 2 give "20240501_103_2", as does that row with "103_2". Loading uses this form and drawing the
// other.
QString WorkRecords::toDakokuDataKey(const QString& rowKey, int kind, int slot)
{
    return QStringLiteral("%1_%2_%3").arg(rowKey).arg(kind).arg(slot);
}

QString WorkRecords::toDakokuDataKey(const QString& rowKey, const QString& columnKey)
{
    return QStringLiteral("%1_%2").arg(rowKey, columnKey);
}

// Converts in local time, so the day must be a local midnight or at least lie within the wanted
// local day.
QString WorkRecords::dayRowKey(long day)
{
    return QDateTime::fromSecsSinceEpoch(day).toString(QStringLiteral("yyyyMMdd"));
}

// The type decides whether a cell shows a time or a category name. A kind outside these groups
// gets an empty type, which is neither, and so has no text.
QString WorkRecords::getKeyType(int kind)
{
    static const int times[] = {1, 4, 22, 24, 26, 28, 102, 103, 121, 123, 125, 127, 302, 303, 800, 900};
    for (int t : times)
        if (kind == t)
            return QStringLiteral("勤務時刻");
    if (inRange(kind, 2001, 2999))
        return QStringLiteral("事由区分");
    if (inRange(kind, 4000, 4999) || inRange(kind, 7000, 7999))
        return QStringLiteral("勤務区分");
    if (kind == 5000 || kind == 5001)
        return QStringLiteral("勤務時刻2");
    return QString();
}

// Folds the numbered going-out and re-entry kinds into their two columns: 121 becomes 103 and 24
// becomes 4. Other kinds come back unchanged.
int WorkRecords::toKubunBase(int kind)
{
    switch (kind) {
    case 4:
    case 22:
    case 24:
    case 26:
    case 28:
        return 4;
    case 103:
    case 121:
    case 123:
    case 125:
    case 127:
        return 103;
    default:
        return kind;
    }
}

bool WorkRecords::isTimeKeyType(const QString& keyType)
{
    return keyType == QStringLiteral("勤務時刻") || keyType == QStringLiteral("勤務時刻2");
}

bool WorkRecords::isCategoryKeyType(const QString& keyType)
{
    return keyType == QStringLiteral("勤務区分") || keyType == QStringLiteral("事由区分");
}

QString WorkRecords::getKubunName(const QString& keyType, int kind) const
{
    // Empty category places are stored with kind 0 and end here without a name.
    if (kind <= 0)
        return QString();
    const QString code = QString::number(kind);
    if (keyType == QStringLiteral("勤務区分")) {
        // A clock-in category (4xxx) and its clock-out twin (7xxx) share the
        // name of whichever the list holds first.
        for (int i = 0; i < kinkus.size(); ++i) {
            const QString& k = kinkus.at(i).kubun;
            if (k.isEmpty())
                continue;
            // Both forms reduce 4012 and 7012 to "012", so they match each other. They differ only
            // for codes that are not four digits long: "12" stays "12" with right(3) but becomes
            // "2" with mid(1).
            const bool hit = twin == Daily ? k.right(3) == code.right(3) : k.mid(1) == code.mid(1);
            if (hit) {
                if (twin == Personal)
                    DBG_LOG << "Hit!!" << i << kinkus.at(i).name;
                return kinkus.at(i).name;
            }
        }
        return QString();
    }
    if (keyType == QStringLiteral("事由区分")) {
        for (const DBPanel::JiyuuItem& j : jiyuus)
            if (!j.kubun.isEmpty() && j.kubun == code)
                return j.name;
    }
    return QString();
}

// Also removes the row markers, without which loadDakokuData would return early; this is how rows
// get read from the store again.
void WorkRecords::clearDakokuData()
{
    records.clear();
    cells.clear();
}

// Stands for "no stamp": with no stamptime the minutes stay -1, and the blank flag keeps the cell
// from counting as corrected.
DBDakoku::Dakoku WorkRecords::emptyStamp(const QString& userId, int kind)
{
    DBDakoku::Dakoku d;
    d.user_id = userId;
    d.kubun = kind;
    d.flag = QStringLiteral(" ");
    d.send = 0;
    return d;
}

// The column's kind sets the key type, while kubun keeps the stamp's own kind. A re-entry stored
// as 24 thus sits in column 4 and is still known as 24.
void WorkRecords::appendDakokuData(const QString& cellId, const QString& columnKey,
    const QString& userId, int date, int columnKind, const DBDakoku::Dakoku& stamp)
{
    DakokuData d;
    d.id = cellId;
    d.columnId = columnKey;
    d.user_id = userId;
    d.date = date;
    d.stamptime = stamp.stamptime;
    d.kubun = stamp.kubun;
    d.flag = stamp.flag;
    d.send = stamp.send;
    d.keyType = getKeyType(columnKind);
    d.minutes = -1;
    if (!stamp.stamptime.isEmpty()) {
        // A stamp after the next midnight that still belongs to the day
        // counts on past 24:00.
        const qulonglong t = stamp.stamptime.toULongLong();
        const qulonglong day = stamp.date.toULongLong();
        // Whole minutes since the start of the stamp's day: 91800 seconds give 1530, which is
        // 25:30. Both values are unsigned, so without the comparison a stamp before its day would
        // wrap to a huge number instead of giving -1.
        d.minutes = t >= day ? int((t - day) / 60) : -1;
    }
    if (isTimeKeyType(d.keyType))
        d.text = Keypad::toText(d.keyType, d.minutes, false);
    else
        d.text = getKubunName(d.keyType, stamp.kubun);
    d.corrected = stamp.flag == QLatin1String("A");
    records.insert(cellId, d);
}

// Loads one row at most once until clearDakokuData. The marker goes in before the queries, so a
// row without stamps is not queried again at the next redraw either.
void WorkRecords::loadDakokuData(const QString& rowKey, const QString& userId, int date)
{
    const QString marker = rowMarker(rowKey);
    if (records.contains(marker))
        return;
    DakokuData m;
    m.id = marker;
    records.insert(marker, m);

    const bool in = tryAppendDakokuData(rowKey, userId, date, 1);
    const bool out = tryAppendDakokuData(rowKey, userId, date, 102);
    const bool appliedIn = tryAppendDakokuData(rowKey, userId, date, 302);
    const bool appliedOut = tryAppendDakokuData(rowKey, userId, date, 303);
    const bool pairs = tryAppendDakokuDataOutIn(rowKey, userId, date);
    tryAppendDakokuDataKubunRange(rowKey, userId, date, 2001, 2999, 3, -1, -1);
    // One range covers both category groups, 4000 to 4999 and 7000 to 7999, by leaving out what
    // lies between. The limit of -1 gives a single place, "4000_1".
    tryAppendDakokuDataKubunRange(rowKey, userId, date, 4000, 7999, -1, 5000, 6999);
    tryAppendJikanKomokuData(rowKey, userId, date, timeItemKind1, 5000);
    tryAppendJikanKomokuData(rowKey, userId, date, timeItemKind2, 5001);

    // Daily only: a user is listed when one half of a pair is missing, such as a clock-in without
    // a clock-out. A day with neither is not an error. The marker keeps a repeated load from
    // listing the user twice.
    if (twin == Daily && (in != out || appliedIn != appliedOut || !pairs))
        errors.append(userId);
}

// Returns true only if this call found a stamp with a time; a cell that was already loaded gives
// false. The cell is created even when nothing is found.
bool WorkRecords::tryAppendDakokuData(const QString& rowKey, const QString& userId, int date, int kind)
{
    const QString cellId = toDakokuDataKey(rowKey, kind, 0);
    if (records.contains(cellId))
        return false;
    DBDakoku::Dakoku stamp = emptyStamp(userId, kind);
    const bool found = DBDakoku::getDakokuShoukai(userId, date, kind, &stamp);
    appendDakokuData(cellId, toDakokuDataColumnID(kind, 0), userId, date, kind, stamp);
    return found && !stamp.stamptime.isEmpty();
}

// Looks up by storedKind but files under columnKind, so the column key stays the same whichever
// stamp kind the item is set to.
void WorkRecords::tryAppendJikanKomokuData(
    const QString& rowKey, const QString& userId, int date, int storedKind, int columnKind)
{
    const QString cellId = toDakokuDataKey(rowKey, columnKind, 0);
    if (twin == Personal)
        DBG_LOG << "app---->" << toDakokuDataColumnID(columnKind, 0) << cellId << userId << storedKind;
    if (records.contains(cellId))
        return;
    DBDakoku::Dakoku stamp = emptyStamp(userId, columnKind);
    // A missing panel button gives kind 0, which no stamp has: no query.
    if (storedKind > 0)
        DBDakoku::getDakokuShoukai(userId, date, storedKind, &stamp);
    appendDakokuData(cellId, toDakokuDataColumnID(columnKind, 0), userId, date, columnKind, stamp);
}

void WorkRecords::tryAppendDakokuDataKubunRange(const QString& rowKey, const QString& userId,
    int date, int low, int high, int limit, int excludeLow, int excludeHigh)
{
    if (twin == Personal)
        DBG_LOG << "user_id: " << userId << "date: " << date << "kubun(start): " << low
                << "kubun(end): " << high << "limit:" << limit;
    QList<DBDakoku::Dakoku> stamps;
    if (limit != 0)
        DBDakoku::getDakokuShoukaiKubunRange(
            userId, date, low, high, limit, &stamps, excludeLow, excludeHigh);
    DBG_LOG << stamps.size() << "件の" << low << "区分データを取得。";
    // The size of the limit is the number of places: 3 gives slots 1 to 3, and -1 gives slot 1.
    const int n = limit < 0 ? -limit : limit;
    int slot = 1;
    for (const DBDakoku::Dakoku& stamp : stamps) {
        if (slot > n)
            break;
        const QString cellId = toDakokuDataKey(rowKey, low, slot);
        if (records.contains(cellId))
            continue;
        // Filed under low, whatever the stamp's own kind: a 7012 found in the range from 4000 goes
        // to "4000_1", and its name still comes from 7012.
        appendDakokuData(cellId, toDakokuDataColumnID(low, slot), userId, date, low, stamp);
        ++slot;
    }
    // Fills the places left over, with kind 0 so that no name is found: two stamps with a limit of
    // 3 leave slot 3 empty.
    for (int s = 1; s <= n; ++s) {
        const QString cellId = toDakokuDataKey(rowKey, low, s);
        if (!records.contains(cellId))
            appendDakokuData(cellId, toDakokuDataColumnID(low, s), userId, date, low, emptyStamp(userId, 0));
    }
}

bool WorkRecords::tryAppendDakokuDataOutIn(const QString& rowKey, const QString& userId, int date)
{
    QList<DBDakoku::Dakoku> stamps;
    DBDakoku::getDakokuShoukaiOutIn(userId, date, &stamps);
    DBG_LOG << "user_id: " << userId << "date: " << date << stamps.size() << "件の外出再入データを取得。";

    // Going-out and re-entry alternate within a slot; a repeated base moves
    // on to the next slot. Placing ends after the eighth place counted.
    int c = 0;
    // Starting from 4 makes a leading re-entry count as a repeat: c becomes 1, and the stamp lands
    // in "4_1" with "103_1" left empty. For 103, 103, 4 the second going-out moves c from 1 to 2,
    // so it and the re-entry share slot 2.
    int previous = 4;
    for (const DBDakoku::Dakoku& stamp : stamps) {
        const int base = toKubunBase(stamp.kubun);
        if (base == previous)
            ++c;
        const int slot = c / 2 + 1;
        const QString cellId = toDakokuDataKey(rowKey, base, slot);
        if (records.contains(cellId))
            continue;
        appendDakokuData(cellId, toDakokuDataColumnID(base, slot), userId, date, base, stamp);
        if (c > 6)
            break;
        ++c;
        previous = base;
    }

    // Checks the three slots shown: each needs both stamps or neither. A re-entry without its
    // going-out, or the reverse, makes the result false, while a day without such stamps is
    // complete. The same pass fills the gaps with empty records.
    bool complete = true;
    bool outPresent = false;
    for (int i = 0; i < 6; ++i) {
        const int kind = i % 2 == 0 ? 103 : 4;
        const int slot = i / 2 + 1;
        const QString cellId = toDakokuDataKey(rowKey, kind, slot);
        if (records.contains(cellId)) {
            if (kind == 103)
                outPresent = true;
            else if (!outPresent)
                complete = false;
        } else {
            if (kind == 103)
                outPresent = false;
            else if (outPresent)
                complete = false;
            appendDakokuData(cellId, toDakokuDataColumnID(kind, slot), userId, date, kind,
                emptyStamp(userId, kind));
        }
    }
    return complete;
}

// Searches the cells of the page last drawn, so the answer holds only until the next redraw. An
// empty id is refused first, since it could otherwise match a cell registered without a touch id;
// an unknown one also gives an empty string.
QString WorkRecords::cellIdOfTouch(const QString& touchId) const
{
    if (touchId.isEmpty())
        return QString();
    for (const FgItem& f : cells)
        if (f.touchId == touchId)
            return f.id;
    return QString();
}
