/*
 * Turns parsed replies into stored data: a method checks the shape of its reply, collects rows in
 * memory and passes them to the database classes. A method whose list is missing returns false
 * before it writes. Settings, communication cycle and chimes are written item by item, the other
 * downloads replace what is stored, and the employees go through a temporary master first. A bad
 * element is skipped, read with defaults or fails the whole reply, depending on the method, so the
 * return value alone does not say that each element was stored.
 */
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

// Employees are written this many at a time: 250 accepted elements give batches of 100, 100 and
// 50, with progress totals of 100, 200 and 250.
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
    // bulletin() reads t[0] to t[3] without a size check, so a short list has to be filled up
    // here.
    while (out.size() < n)
        out << QString();
    return out;
}

// settings() skips a key found in either list, so a download leaves the terminal's own value as it
// is.
bool terminalOnly(const QString& key)
{
    return DBSetting::localItems().contains(key) || DBSetting::veltoLocalItems().contains(key);
}

// The reply's list `name`, or nothing (logged) when the member is not a list:
// such a reply is malformed and no table of its download is touched.
std::optional<QVariantList> listIn(const VeltoReply& reply, const char* name)
{
    const std::optional<QVariantList> list = reply.listOf(QString::fromLatin1(name));
    if (!list)
        ERR_LOG << "応答不正: リストではない" << name;
    return list;
}

// Logs the kind of element and its position in the reply, counted from 0. The callers then go on
// with the next element, so one bad entry does not stop a download.
void refused(const char* what, int index)
{
    ERR_LOG << what << "型不正のため破棄" << index;
}

// An employee as the Cloud reader takes one: an id of 0 or more, a name, a
// group code of -1 or more and a card identifier, each of its own type.
std::optional<QStringList> userRow(const QVariant& element)
{
    const std::optional<QVariantMap> u = VeltoReply::asObject(element);
    if (!u)
        return std::nullopt;
    const std::optional<int> id = VeltoReply::wholeNumber(u->value(QStringLiteral("id_code")));
    const std::optional<QString> name = VeltoReply::textOf(u->value(QStringLiteral("name")));
    const std::optional<int> group = VeltoReply::wholeNumber(u->value(QStringLiteral("group_no")));
    std::optional<QString> idm = VeltoReply::textOf(u->value(QStringLiteral("idm_no")));
    const QVariant registered = u->value(QStringLiteral("idm_update_time"));
    // The presence tests stand before each dereference, so their order matters. An empty card
    // identifier passes here, but a missing or null one drops the whole employee.
    if (!id || *id < 0 || !name || name->isEmpty() || !group || *group < -1 || !idm)
        return std::nullopt;
    // The registration time is text, or missing (null) for a card never registered.
    if (!registered.isNull() && !VeltoReply::textOf(registered))
        return std::nullopt;
    if (idm->isEmpty() || *idm == QLatin1String("0"))
        idm = QStringLiteral("CLEAR");
    // setUser2() and setCard2() are given these same rows, so a change to the order of the columns
    // concerns both.
    return QStringList{QString::number(*id), *name, QString::number(*group), *idm,
        VeltoReply::toText(registered)};
}

} // namespace

bool VeltoStore::users(const VeltoReply& reply, const std::function<void(int total)>& progress)
{
    // Checked before the copy is made: a malformed reply touches nothing.
    const std::optional<QVariantList> users = listIn(reply, "users");
    if (!users)
        return false;
    if (!DBMaster::createMasterTemp())
        return false;
    // ok is carried through all later steps: if clearing fails here, no batch is written and the
    // temporary master does not replace the real one.
    bool ok = DBMaster::deleteAllUser2() && DBMaster::deleteAllCard2();
    QList<QStringList> batch;
    int total = 0;
    // The progress callback runs before the batch is written and goes on after a failure, so its
    // total counts employees read, not stored. It is called without a test and must therefore be
    // set. After the first failed write the && skips the writes of later batches.
    const auto write = [&] {
        total += batch.size();
        progress(total);
        ok = ok && DBMaster::setUser2(&batch) && DBMaster::setCard2(&batch);
        batch.clear();
    };
    for (int i = 0; i < users->size(); ++i) {
        ++selftick;
        const std::optional<QStringList> row = userRow(users->at(i));
        if (!row) {
            refused("ハルバーンユーザー", i);
            continue;
        }
        batch << *row;
        if (batch.size() == kUserBatch)
            write();
    }
    // Writes the rest that did not fill a batch; with exactly 100 or 200 accepted rows nothing is
    // left, and no empty batch is sent.
    if (!batch.isEmpty())
        write();
    // The replacement runs only when every step before it succeeded; otherwise the temporary
    // master is removed. Refused employees do not count as a failure, and an empty list still
    // leads to the replacement.
    ok = ok && DBMaster::replaceMasterByTemp();
    if (!ok) {
        ERR_LOG << "ハルバーンユーザー 登録失敗";
        DBMaster::removeMasterTemp();
    }
    return ok;
}

bool VeltoStore::groups(const VeltoReply& reply, int resultCode)
{
    const std::optional<QVariantList> list = listIn(reply, "groups");
    if (!list)
        return false;
    QList<DBMaster::Group> groups;
    // Used twice: to find duplicates within the reply, and then to tell which stored groups the
    // reply has already named.
    QSet<int> codes;
    for (int i = 0; i < list->size(); ++i) {
        ++selftick;
        // An element that is no object becomes an empty map, so it has no code and no name and is
        // refused by the test below.
        const QVariantMap g = VeltoReply::asObject(list->at(i)).value_or(QVariantMap());
        const std::optional<int> code = VeltoReply::wholeNumber(g.value(QStringLiteral("no")));
        const std::optional<QString> name = VeltoReply::textOf(g.value(QStringLiteral("name")));
        if (!code || *code < 0 || !name || name->isEmpty()) {
            refused("グループ", i);
            continue;
        }
        // The first entry with a code wins; a later one is dropped even if its name differs.
        if (codes.contains(*code)) {
            DBG_LOG << "グループ重複" << *code;
            continue;
        }
        codes.insert(*code);
        groups.append({*code, *name});
    }
    // A result above 0 means a partial list, anything else a complete one. With 1, 2 and 3 stored
    // and a reply naming 2 and 5, the merged list is 1, 3, 2, 5, with the name of 2 taken from the
    // reply. Without the merge, replaceAllGroup() would be given 2 and 5 alone.
    if (resultCode > 0) {
        // Added to what is stored: the stored groups the reply does not name stay.
        QList<QStringList> stored;
        DBMaster::getGroupList(&stored);
        QList<DBMaster::Group> kept;
        for (const QStringList& row : stored) {
            const int code = row.value(0).toInt();
            if (!codes.contains(code)) {
                // Entered as well, so that a code stored twice is kept once.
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
    const std::optional<QVariantList> list = listIn(reply, "panels");
    if (!list)
        return false;
    QList<DBPanel::PanelButton> buttons;
    for (int i = 0; i < list->size(); ++i) {
        const QVariantMap p = VeltoReply::asObject(list->at(i)).value_or(QVariantMap());
        const std::optional<QString> code = VeltoReply::textOf(p.value(QStringLiteral("cd")));
        const std::optional<QString> name = VeltoReply::textOf(p.value(QStringLiteral("name")));
        const std::optional<int> kubun = VeltoReply::wholeNumber(p.value(QStringLiteral("kubun")));
        const std::optional<QString> caption
            = VeltoReply::textOf(p.value(QStringLiteral("touch_caption")));
        // The flag may be a bool or a whole number. A missing or null flag is neither, and the
        // button is then refused instead of being stored as needing no card.
        const QVariant need = p.value(QStringLiteral("need_mastercard"));
        const bool needKnown
            = need.userType() == QMetaType::Bool || VeltoReply::wholeNumber(need).has_value();
        // As the Cloud reader: a code, a name, a kind of 0 or more, a caption
        // (empty allowed) and the master-card flag.
        if (!code || code->isEmpty() || !name || name->isEmpty() || !kubun || *kubun < 0
            || !caption || !needKnown) {
            refused("パネル", i);
            continue;
        }
        DBPanel::PanelButton b;
        b.code = *code;
        b.name = *name;
        b.kubun = *kubun;
        b.touchCaption = *caption;
        b.needMastercard = VeltoReply::toBool(need) ? 1 : 0;
        DBG_LOG << b.code << b.name << b.kubun << b.touchCaption << b.needMastercard;
        buttons.append(b);
    }
    return DBPanel::replaceAllPanel(buttons);
}

bool VeltoStore::bulletin(const VeltoReply& reply)
{
    const std::optional<QVariantList> list = listIn(reply, "bulletins");
    if (!list)
        return false;
    // The lines are texts by their place: one of another type would move the
    // others, so the reply is malformed.
    for (const QVariant& line : *list) {
        // A null line is allowed: it becomes an empty text and keeps its place. Lines beyond the
        // fourth are checked too, although they are not stored.
        if (!line.isNull() && !VeltoReply::textOf(line)) {
            ERR_LOG << "応答不正: 掲示板の行がテキストではない";
            return false;
        }
    }
    // Two lines give those two and two empty texts; a fifth line is cut off.
    const QList<QString> t = texts(*list, 4);
    return DBBulletin::replaceBulletin({DBBulletin::Bulletin{t[0], t[1], t[2], t[3]}});
}

bool VeltoStore::settings(const VeltoReply& reply)
{
    const std::optional<QVariantList> list = listIn(reply, "unyous");
    if (!list)
        return false;
    // Turns false only when a write fails. Refused, badly dated and terminal-only items are
    // skipped and leave the result true.
    bool ok = true;
    for (int i = 0; i < list->size(); ++i) {
        ++selftick;
        const QVariantMap e = VeltoReply::asObject(list->at(i)).value_or(QVariantMap());
        const QString key = VeltoReply::textOf(e.value(QStringLiteral("key"))).value_or(QString());
        const std::optional<int> number = VeltoReply::wholeNumber(e.value(QStringLiteral("value")));
        if (key.isEmpty() || !number) {
            refused("運用設定", i);
            continue;
        }
        int value = *number;
        const qint64 secs
            = VeltoUpdateCheck::toSecs(VeltoReply::toText(e.value(QStringLiteral("update_time"))));
        DBG_LOG << key << value << secs;
        // A negative time marks an unusable update time; only this item is skipped, the rest of
        // the list goes on.
        if (secs < 0) {
            ERR_LOG << "更新日時エラー" << key;
            continue;
        }
        if (key.isEmpty() || terminalOnly(key)) {
            DBG_LOG << "端末の設定のため更新しない" << key;
            continue;
        }
        int t = int(secs);
        // updatableParam() decides from key and time whether the item may be written. When it says
        // no, setParam() is not called and this is no failure.
        if (DBSetting::updatableParam(key, t) && !DBSetting::setParam(key, &value, &t)) {
            ERR_LOG << "設定更新失敗" << key;
            ok = false;
        }
    }
    return ok;
}

bool VeltoStore::commCycle(const VeltoReply& reply)
{
    // As the Cloud reader: each value only as a whole number of 0 or more; a
    // value of another type leaves the terminal's own.
    bool ok = true;
    // Stores one member under the terminal's item name. A refused value returns without touching
    // ok, so the method can still report success.
    const auto store = [&ok, &reply](const char* member, const char* item) {
        const std::optional<int> v = VeltoReply::wholeNumber(reply.value(QString::fromLatin1(member)));
        if (!v || *v < 0) {
            ERR_LOG << "通信周期 型不正のため破棄" << member;
            return;
        }
        int value = *v;
        // setParam() stands left of the &&, so the second value is written even when the first one
        // failed.
        ok = DBSetting::setParam(QString::fromLatin1(item), &value, nullptr) && ok;
    };
    store("comm_mmss", "start_sec");
    store("comm_cycle", "cycle_sec");
    return ok;
}

bool VeltoStore::chimes(const VeltoReply& reply)
{
    const std::optional<QVariantList> list = listIn(reply, "chimes");
    if (!list)
        return false;
    bool ok = true;
    for (int i = 0; i < list->size(); ++i) {
        ++selftick;
        const QVariantMap e = VeltoReply::asObject(list->at(i)).value_or(QVariantMap());
        const QString key = VeltoReply::textOf(e.value(QStringLiteral("key"))).value_or(QString());
        const std::optional<int> number = VeltoReply::wholeNumber(e.value(QStringLiteral("value")));
        if (key.isEmpty() || !number) {
            refused("チャイム設定", i);
            continue;
        }
        const int value = *number;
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
        // These two keys are stored under Japanese item names through the J functions. setParamJ()
        // signals success with 0, unlike the bool of setChimeValue() below. The continue keeps
        // them out of the chime branch.
        if (!jname.isEmpty()) {
            if (DBSetting::updatableParamJ(jname, t) && DBSetting::setParamJ(jname, value, t) != 0)
                ok = false;
            continue;
        }
        // The remaining keys are stored as text. An "_at" value is plain decimal, so 830 gives
        // "830"; a "_sound" value has at least two digits, so 5 gives "05" and 12 stays "12". A
        // key with neither part is skipped without a log line.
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
    const std::optional<QVariantList> datas = listIn(reply, "datas");
    if (!datas)
        return false;
    // Flattens the nested lists: two employees with two and three alerts give five rows, each with
    // its employee's id. An employee with an empty alert list adds none.
    QList<DBAlert::Received> received;
    for (const QVariant& data : *datas) {
        const QVariantMap d = VeltoReply::asObject(data).value_or(QVariantMap());
        // The numbers are read as text, other text being 0, as the Cloud reader reads them.
        const int user = VeltoReply::toInt(d.value(QStringLiteral("id_code")));
        const std::optional<QVariantList> alerts = VeltoReply::asList(d.value(QStringLiteral("alerts")));
        // One entry without an alert list fails the whole reply. Nothing has been written yet, so
        // the stored alerts stay as they were.
        if (!alerts) {
            ERR_LOG << "応答不正: リストではない alerts";
            return false;
        }
        for (const QVariant& element : *alerts) {
            const QVariantMap a = VeltoReply::asObject(element).value_or(QVariantMap());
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
    // All rows go in with one call and share the one time given by the caller.
    return DBAlert::replaceAlerts(received, uint(now));
}

bool VeltoStore::shoukai(const VeltoReply& reply, int employeeId)
{
    const std::optional<QVariantMap> master = reply.objectOf(QStringLiteral("master"));
    const std::optional<QVariantMap> data = reply.objectOf(QStringLiteral("data"));
    const std::optional<QVariantList> titles
        = master ? VeltoReply::asList(master->value(QStringLiteral("titles"))) : std::nullopt;
    const std::optional<QVariantList> labels
        = master ? VeltoReply::asList(master->value(QStringLiteral("labels"))) : std::nullopt;
    const std::optional<QVariantList> values
        = data ? VeltoReply::asList(data->value(QStringLiteral("values"))) : std::nullopt;
    // This one test also covers a missing master or data, since their lists are then absent too.
    // Past it, data is known to be set, which the dereference below relies on.
    if (!titles || !labels || !values) {
        ERR_LOG << "応答不正: 照会データの形式";
        return false;
    }
    DBShoukai::UserRow user;
    // The id comes from the caller's request; the reply is not asked whose data it holds.
    user.userID = QString::number(employeeId);
    user.message = VeltoReply::toText(data->value(QStringLiteral("message")));
    user.values = texts(*values, 18);
    // Titles are brought to 3 texts, labels and values to 18 each, whatever the reply's lengths.
    // Only a return of 1 counts as success.
    return DBShoukai::replaceShoukai({texts(*titles, 3)}, {texts(*labels, 18)}, {user}) == 1;
}

bool VeltoStore::shifts(const VeltoReply& reply, int employeeId, const QDate& firstDay)
{
    const QString user = QString::number(employeeId);
    // Days are counted as 00:00 UTC of the calendar day.
    qint64 day = QDateTime(firstDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const std::optional<QVariantList> list = listIn(reply, "shifts");
    if (!list)
        return false;
    QList<DBShift::ShiftRow> rows;
    for (const QVariant& element : *list) {
        ++selftick;
        // The place in the list gives the day: element 0 is firstDay, element 2 is two days later.
        // A null or unreadable element is stored as 0 and not skipped, because skipping it would
        // move the following shifts to wrong days.
        rows.append({user, int(day), VeltoReply::toInt(element)});
        // UTC has no daylight saving change, so adding 86400 seconds lands on the next 00:00 each
        // time.
        day += 86400;
    }
    // The user is passed beside the rows because an empty list has no row to name them.
    return DBShift::replaceShifts(user, rows);
}

bool VeltoStore::kinkus(const VeltoReply& reply)
{
    const std::optional<QVariantList> list = listIn(reply, "kinkus");
    if (!list)
        return false;
    QList<DBKinmuKubun::Kinku> kinkus;
    for (const QVariant& element : *list) {
        ++selftick;
        // Elements are read leniently here: a missing number becomes 0 and a missing name an empty
        // text, and no element is refused.
        const QVariantMap k = VeltoReply::asObject(element).value_or(QVariantMap());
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
    // Gives the Sunday on or before today: Wednesday is 3 and goes back three days. Sunday is 7
    // and needs its own case, or it would go back a whole week.
    return weekday == 7 ? today : today.addDays(-weekday);
}
