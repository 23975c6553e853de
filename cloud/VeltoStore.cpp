#include "VeltoStore.h"

#include "DBAlert.h"
#include "DBBulletin.h"
#include "DBKinmuKubun.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "Heartbeat.h"
#include "MyDebug.h"
#include "VeltoReply.h"
#include "VeltoUpdateCheck.h"

#include <QDateTime>
#include <QSet>

namespace
{

constexpr int kUserBatch = 100;

// The texts of a list, padded with empty texts or cut to exactly n.
QList<QString> texts(const QVariantList& list, int n)
{
    QList<QString> out;
    for (const QVariant& v : list) {
        if (out.size() == n)
            break;
        out << VeltoReply::toText(v);
    }
    while (out.size() < n)
        out << QString();
    return out;
}

bool terminalOnly(const QString& key)
{
    return DBSetting::localItems().contains(key) || DBSetting::veltoLocalItems().contains(key);
}

} // namespace

bool VeltoStore::users(const VeltoReply& reply, const std::function<void(int total)>& progress)
{
    if (!DBMaster::createMasterTemp())
        return false;
    bool ok = DBMaster::deleteAllUser2() && DBMaster::deleteAllCard2();
    QList<QStringList> batch;
    int total = 0;
    const auto write = [&] {
        total += batch.size();
        progress(total);
        ok = ok && DBMaster::setUser2(&batch) && DBMaster::setCard2(&batch);
        batch.clear();
    };
    for (const QVariant& element : reply.list(QStringLiteral("users"))) {
        ++selftick;
        const QVariantMap u = element.toMap();
        QString idm = VeltoReply::toText(u.value(QStringLiteral("idm_no")));
        if (idm.isEmpty() || idm == QLatin1String("0"))
            idm = QStringLiteral("CLEAR");
        batch << QStringList{QString::number(VeltoReply::toInt(u.value(QStringLiteral("id_code")))),
            VeltoReply::toText(u.value(QStringLiteral("name"))),
            QString::number(VeltoReply::toInt(u.value(QStringLiteral("group_no")))), idm,
            VeltoReply::toText(u.value(QStringLiteral("idm_update_time")))};
        if (batch.size() == kUserBatch)
            write();
    }
    if (!batch.isEmpty())
        write();
    ok = ok && DBMaster::replaceMasterByTemp();
    if (!ok) {
        ERR_LOG << "ハルバーンユーザー 登録失敗";
        DBMaster::removeMasterTemp();
    }
    return ok;
}

bool VeltoStore::groups(const VeltoReply& reply, int resultCode)
{
    QList<DBMaster::Group> groups;
    QSet<int> codes;
    for (const QVariant& element : reply.list(QStringLiteral("groups"))) {
        ++selftick;
        const QVariantMap g = element.toMap();
        const int code = VeltoReply::toInt(g.value(QStringLiteral("no")));
        if (codes.contains(code)) {
            DBG_LOG << "グループ重複" << code;
            continue;
        }
        codes.insert(code);
        groups.append({code, VeltoReply::toText(g.value(QStringLiteral("name")))});
    }
    if (resultCode > 0) {
        // Added to what is stored: the stored groups the reply does not name stay.
        QList<QStringList> stored;
        DBMaster::getGroupList(&stored);
        QList<DBMaster::Group> kept;
        for (const QStringList& row : stored) {
            const int code = row.value(0).toInt();
            if (!codes.contains(code)) {
                codes.insert(code);
                kept.append({code, row.value(1)});
            }
        }
        groups = kept + groups;
    }
    return DBMaster::replaceAllGroup(groups);
}

bool VeltoStore::panels(const VeltoReply& reply)
{
    QList<DBPanel::PanelButton> buttons;
    for (const QVariant& element : reply.list(QStringLiteral("panels"))) {
        const QVariantMap p = element.toMap();
        DBPanel::PanelButton b;
        b.code = VeltoReply::toText(p.value(QStringLiteral("cd")));
        b.name = VeltoReply::toText(p.value(QStringLiteral("name")));
        b.kubun = VeltoReply::toInt(p.value(QStringLiteral("kubun")));
        b.touchCaption = VeltoReply::toText(p.value(QStringLiteral("touch_caption")));
        b.needMastercard = VeltoReply::toBool(p.value(QStringLiteral("need_mastercard"))) ? 1 : 0;
        DBG_LOG << b.code << b.name << b.kubun << b.touchCaption << b.needMastercard;
        buttons.append(b);
    }
    return DBPanel::replaceAllPanel(buttons);
}

bool VeltoStore::bulletin(const VeltoReply& reply)
{
    const QList<QString> t = texts(reply.list(QStringLiteral("bulletins")), 4);
    return DBBulletin::replaceBulletin({DBBulletin::Bulletin{t[0], t[1], t[2], t[3]}});
}

bool VeltoStore::settings(const VeltoReply& reply)
{
    bool ok = true;
    for (const QVariant& element : reply.list(QStringLiteral("unyous"))) {
        ++selftick;
        const QVariantMap e = element.toMap();
        const QString key = VeltoReply::toText(e.value(QStringLiteral("key")));
        int value = VeltoReply::toInt(e.value(QStringLiteral("value")));
        const qint64 secs
            = VeltoUpdateCheck::toSecs(VeltoReply::toText(e.value(QStringLiteral("update_time"))));
        DBG_LOG << key << value << secs;
        if (secs < 0) {
            ERR_LOG << "更新日時エラー" << key;
            continue;
        }
        if (key.isEmpty() || terminalOnly(key)) {
            DBG_LOG << "端末の設定のため更新しない" << key;
            continue;
        }
        int t = int(secs);
        if (DBSetting::updatableParam(key, t) && !DBSetting::setParam(key, &value, &t)) {
            ERR_LOG << "設定更新失敗" << key;
            ok = false;
        }
    }
    return ok;
}

bool VeltoStore::commCycle(const VeltoReply& reply)
{
    int start = reply.integer(QStringLiteral("comm_mmss"));
    int cycle = reply.integer(QStringLiteral("comm_cycle"));
    const bool startOk = DBSetting::setParam(QStringLiteral("start_sec"), &start, nullptr);
    const bool cycleOk = DBSetting::setParam(QStringLiteral("cycle_sec"), &cycle, nullptr);
    return startOk && cycleOk;
}

bool VeltoStore::chimes(const VeltoReply& reply)
{
    bool ok = true;
    for (const QVariant& element : reply.list(QStringLiteral("chimes"))) {
        ++selftick;
        const QVariantMap e = element.toMap();
        const QString key = VeltoReply::toText(e.value(QStringLiteral("key")));
        const int value = VeltoReply::toInt(e.value(QStringLiteral("value")));
        const qint64 secs
            = VeltoUpdateCheck::toSecs(VeltoReply::toText(e.value(QStringLiteral("update_time"))));
        if (secs < 0) {
            ERR_LOG << "更新日時エラー" << key;
            continue;
        }
        const int t = int(secs);
        QString jname;
        if (key == QLatin1String("chime_output"))
            jname = QStringLiteral("チャイム出力");
        else if (key == QLatin1String("chime_output_seconds"))
            jname = QStringLiteral("接点出力秒数");
        if (!jname.isEmpty()) {
            if (DBSetting::updatableParamJ(jname, t) && DBSetting::setParamJ(jname, value, t) != 0)
                ok = false;
            continue;
        }
        QString text;
        if (key.contains(QLatin1String("_at")))
            text = QString::number(value);
        else if (key.contains(QLatin1String("_sound")))
            text = QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
        else
            continue;
        if (DBSetting::updatableChime(key, t) && !DBSetting::setChimeValue(key, text, t)) {
            ERR_LOG << "チャイム更新失敗" << key;
            ok = false;
        }
    }
    return ok;
}

bool VeltoStore::alerts(const VeltoReply& reply, qint64 now)
{
    QList<DBAlert::Received> received;
    for (const QVariant& data : reply.list(QStringLiteral("datas"))) {
        const QVariantMap d = data.toMap();
        const int user = VeltoReply::toInt(d.value(QStringLiteral("id_code")));
        for (const QVariant& element : d.value(QStringLiteral("alerts")).toList()) {
            const QVariantMap a = element.toMap();
            DBAlert::Received r;
            r.userId = user;
            r.code = VeltoReply::toInt(a.value(QStringLiteral("code")));
            r.key = VeltoReply::toInt(a.value(QStringLiteral("key")));
            r.level = VeltoReply::toInt(a.value(QStringLiteral("level")));
            r.type = VeltoReply::toInt(a.value(QStringLiteral("type")));
            r.message = VeltoReply::toText(a.value(QStringLiteral("message")));
            received.append(r);
        }
    }
    return DBAlert::replaceAlerts(received, uint(now));
}

bool VeltoStore::shoukai(const VeltoReply& reply, int employeeId)
{
    const QVariantMap master = reply.object(QStringLiteral("master"));
    const QVariantMap data = reply.object(QStringLiteral("data"));
    DBShoukai::UserRow user;
    user.userID = QString::number(employeeId);
    user.message = VeltoReply::toText(data.value(QStringLiteral("message")));
    user.values = texts(data.value(QStringLiteral("values")).toList(), 18);
    return DBShoukai::replaceShoukai({texts(master.value(QStringLiteral("titles")).toList(), 3)},
               {texts(master.value(QStringLiteral("labels")).toList(), 18)}, {user})
        == 1;
}

bool VeltoStore::shifts(const VeltoReply& reply, int employeeId, const QDate& firstDay)
{
    const QString user = QString::number(employeeId);
    // Days are counted as 00:00 UTC of the calendar day.
    qint64 day = QDateTime(firstDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QList<DBShift::ShiftRow> rows;
    for (const QVariant& element : reply.list(QStringLiteral("shifts"))) {
        ++selftick;
        rows.append({user, int(day), VeltoReply::toInt(element)});
        day += 86400;
    }
    return DBShift::replaceShifts(user, rows);
}

bool VeltoStore::kinkus(const VeltoReply& reply)
{
    QList<DBKinmuKubun::Kinku> kinkus;
    for (const QVariant& element : reply.list(QStringLiteral("kinkus"))) {
        ++selftick;
        const QVariantMap k = element.toMap();
        kinkus.append({VeltoReply::toInt(k.value(QStringLiteral("code"))),
            VeltoReply::toText(k.value(QStringLiteral("name"))),
            VeltoReply::toText(k.value(QStringLiteral("name_s"))),
            VeltoReply::toInt(k.value(QStringLiteral("is_koukyuu")))});
    }
    return DBKinmuKubun::replaceAllKinku(kinkus);
}

QDate VeltoStore::shiftWindowStart(const QDate& today)
{
    const int weekday = today.dayOfWeek(); // Monday 1 ... Sunday 7
    return weekday == 7 ? today : today.addDays(-weekday);
}
