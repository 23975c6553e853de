/*
 * Turns a reply's update times into the list of kinds to download. build maps each element's kind
 * through dataKind, converts its time with toSecs, asks the caller's callback for the terminal's
 * own time and lists the kind when that is older. hasDownload is not consulted here, so the result
 * can hold kinds it answers false for.
 */
#include "VeltoUpdateCheck.h"

#include "Heartbeat.h"
#include "MyDebug.h"
#include "VeltoReply.h"

#include <limits>

int VeltoUpdateCheck::dataKind(int serviceKind)
{
    switch (serviceKind) {
    case 25:
    case 26:
    case 43:
        return 44;
    default:
        return serviceKind;
    }
}

bool VeltoUpdateCheck::hasDownload(int kind)
{
    switch (kind) {
    case 33:
    case 36:
    case 37:
    case 39:
    case 40:
    case 41:
    case 44:
    case 47:
        return true;
    default:
        return false;
    }
}

qint64 VeltoUpdateCheck::toSecs(const QString& text)
{
    if (text.size() != 14)
        return -1;
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
    if (!t.isValid())
        return -1;
    const qint64 secs = t.toSecsSinceEpoch();
    // The store keeps update times as time_t in an int.
    if (secs < 0 || secs > qint64(std::numeric_limits<int>::max()))
        return -1;
    return secs;
}

VeltoUpdateCheck::Outcome VeltoUpdateCheck::build(
    const QVariantList& updateTimes, int resultCode, const StoredTime& stored)
{
    Outcome out;
    for (const QVariant& element : updateTimes) {
        ++selftick;
        if (resultCode < 0)
            continue;
        // Set before the element is parsed, so a reply holding only unreadable times still counts
        // as examined.
        out.examined = true;
        const QVariantMap e = element.toMap();
        const int kind = dataKind(VeltoReply::toInt(e.value(QStringLiteral("data_kind"))));
        const QString text = VeltoReply::toText(e.value(QStringLiteral("update_time")));
        const qint64 secs = toSecs(text);
        if (secs < 0) {
            ERR_LOG << "更新日時エラー" << kind << text;
            continue;
        }
        const int updateTime = int(secs);
        int storedTime = 0;
        if (!stored(kind, &storedTime))
            continue;

        // Several service kinds can share one data kind, and the newest time wins. With 25 at time
        // 100 and 43 at 200, both are 44: the first entry leaves both lists and 44 is appended
        // again at the end with 200. In reverse order the 200 entry stays.
        const int at = out.kinds.indexOf(kind);
        if (at >= 0 && out.list.at(at).updateTime < updateTime) {
            DBG_LOG << "データ更新日時が新しい" << kind;
            out.list.removeAt(at);
            out.kinds.removeAt(at);
        }
        // Signed: a stored time of -1 (not known) is older than any time
        // the service names, so the kind is downloaded.
        if (storedTime < updateTime && !out.kinds.contains(kind)) {
            DBG_LOG << "更新あり" << kind << storedTime << updateTime;
            out.list.append(UpdateState{updateTime, 0, kind, true});
            out.kinds.append(kind);
        }
    }
    return out;
}
