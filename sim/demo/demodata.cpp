// hx_demodata FILE: writes the simulator's demo data (sim/demo/demo.json)
// into the databases of the platform root $HX_ROOT, through the store as the
// terminal itself writes them: the employees with their IC cards and finger
// templates, the groups, the IC master card, the stamp panel, the demo
// settings, the employees' alerts, their recent stamps, their results and
// shifts. It replaces what those tables held, so it may run again on the
// same root. For the simulator's roots only; the installed databases
// (assets/db) never see it.
#include "DemoData.h"
#include "DBAlert.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DB.h"
#include "DBKinmuKubun.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "DBTransaction.h"
#include "FvSensorSim.h"
#include "HxClock.h"
#include "HxRoot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>

namespace
{

QString base64Of(const FvSensorSim::Vein& vein)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size())).toBase64());
}

bool fail(const char* what)
{
    std::fprintf(stderr, "hx_demodata: %s\n", what);
    return false;
}

bool writeEmployees(const DemoData& demo)
{
    if (!DBMaster::deleteAllUser() || !DBMaster::deleteAllCard())
        return fail("cannot empty the employees and their cards");
    // A second run on the same root replaces the demo's fingers, never adds to them.
    for (const DemoEmployee& e : demo.employees()) {
        if (!DBMaster::deleteFingerByUserID(e.id))
            return fail("cannot empty the fingers");
    }
    for (const DemoEmployee& e : demo.employees()) {
        // The second template is the same finger's other capture, as
        // registration stores it.
        if (!DBMaster::setUser(e.id, e.name, e.group)
            || !DBMaster::setCard(e.idm, QStringLiteral("FeliCa"), 8, e.id)
            || !DBMaster::setFinger(e.fingerId, e.id, base64Of(FvSensorSim::veinOf(e.fingerSeed)),
                base64Of(FvSensorSim::veinOf(e.fingerSeed + 1000))))
            return fail("cannot write an employee");
    }
    return true;
}

bool writeGroups(const QJsonArray& groups)
{
    QList<DBMaster::Group> rows;
    for (const QJsonValue& v : groups) {
        const QJsonObject g = v.toObject();
        rows.append(
            {g.value(QStringLiteral("code")).toInt(), g.value(QStringLiteral("name")).toString()});
    }
    return DBMaster::replaceAllGroup(rows) || fail("cannot write the groups");
}

bool writeMasterCard(const DemoData& demo)
{
    // Authority 2: the master card of the settings menus.
    if (!DBMaster::deleteCardAuthByCardID(demo.masterCardIdm()))
        return fail("cannot replace the master card");
    return DBMaster::setCardAuth(demo.masterCardIdm(), QStringLiteral("FeliCa"), 8, 2)
        || fail("cannot write the master card");
}

bool writePanel(const QJsonArray& panels)
{
    QList<DBPanel::PanelButton> buttons;
    for (const QJsonValue& v : panels) {
        const QJsonObject p = v.toObject();
        DBPanel::PanelButton b;
        b.code = p.value(QStringLiteral("code")).toString();
        b.kubun = p.value(QStringLiteral("kubun")).toInt();
        b.name = p.value(QStringLiteral("name")).toString();
        b.needMastercard = p.value(QStringLiteral("need_mastercard")).toBool() ? 1 : 0;
        b.touchCaption = p.value(QStringLiteral("caption")).toString();
        buttons.append(b);
    }
    return DBPanel::replaceAllPanel(buttons) || fail("cannot write the stamp panel");
}

// A row gives its setting a number ("value") or, for a text setting such as
// the backup day code's key, a text ("text").
bool writeSettings(const QJsonArray& served, const QJsonArray& local)
{
    QList<QPair<QString, QVariant>> rows;
    for (const QJsonArray& list : {served, local}) {
        for (const QJsonValue& v : list) {
            const QJsonObject s = v.toObject();
            const QVariant value = s.contains(QStringLiteral("text"))
                ? QVariant(s.value(QStringLiteral("text")).toString())
                : QVariant(s.value(QStringLiteral("value")).toInt());
            rows.append({s.value(QStringLiteral("jname")).toString(), value});
        }
    }
    // All or none: a name the settings table does not know fails the whole set.
    const bool written = DBTransaction::run(QStringLiteral("../DB/setting.db"), [&](QSqlQuery& q) {
        for (const auto& r : rows) {
            if (!DBTransaction::exec(q, QStringLiteral("UPDATE setting SET value = ? WHERE jname = ?"),
                    {r.second, r.first})
                || q.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
    return written || fail("cannot write the settings (is every name a setting?)");
}

// Alerts received some days before the run, marked shown: the clock screen's
// stamp confirmations stay as they are, the alert lists show them all. An
// alert already stored (same employee, code and key) stays.
bool writeAlerts(const QJsonArray& alerts)
{
    const QDateTime now = HxClock::now();
    for (const QJsonValue& v : alerts) {
        const QJsonObject a = v.toObject();
        const int user = a.value(QStringLiteral("id")).toInt();
        const int code = a.value(QStringLiteral("code")).toInt();
        const uint received
            = uint(now.addDays(-a.value(QStringLiteral("days_ago")).toInt()).toSecsSinceEpoch());
        DBAlert::AlertItem shown;
        shown.user_id = QString::number(user);
        shown.code = QString::number(code);
        if (!DBAlert::setAlert(user, code, a.value(QStringLiteral("key")).toInt(),
                a.value(QStringLiteral("level")).toInt(), a.value(QStringLiteral("type")).toInt(),
                a.value(QStringLiteral("message")).toString(), received)
            || !DBAlert::setAlertShown(shown))
            return fail("cannot write the alerts");
    }
    return true;
}

// The demo employees' recent stamps, dated back from today, stored as
// uploaded history (insert and upload time the stamp's own), so that no
// service is sent them; a second run replaces them.
bool writeStamps(const DemoData& demo, const QJsonArray& stamps)
{
    const QString file = QStringLiteral("../DB/dakoku.db");
    QList<QVariant> unused;
    for (const DemoEmployee& e : demo.employees()) {
        if (!DB::getInstance()->execQueryBase(file,
                QStringLiteral("DELETE FROM dakoku WHERE user_id = ? AND insert_datetime = stamptime "
                               "AND send = stamptime"),
                {e.id}, &unused))
            return fail("cannot replace the demo stamps");
    }
    const QDate today = HxClock::now().date();
    for (const QJsonValue& v : stamps) {
        const QJsonArray r = v.toArray();
        const QStringList hm = r.at(2).toString().split(QLatin1Char(':'));
        if (r.size() < 4 || hm.size() != 2)
            return fail("a stamp needs [employee, days before today, \"HH:MM\", kind]");
        const qint64 date = QDateTime(today.addDays(-r.at(1).toInt()), QTime(0, 0)).toSecsSinceEpoch();
        const qint64 stamp = date + hm.at(0).toInt() * 3600 + hm.at(1).toInt() * 60;
        const QString flag = r.size() > 4 ? r.at(4).toString() : QStringLiteral(" ");
        if (!DB::getInstance()->execQueryBase(file,
                QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, "
                               "flag, send) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {r.at(0).toInt(), stamp, date, stamp, r.at(3).toInt(), flag, stamp}, &unused))
            return fail("cannot write a stamp");
    }
    return true;
}

QList<QString> textsOf(const QJsonArray& a)
{
    QList<QString> out;
    for (const QJsonValue& v : a)
        out << v.toString();
    return out;
}

// The results table of the employees, as the services serve it.
bool writeResults(const QJsonObject& shoukai)
{
    if (shoukai.isEmpty())
        return true;
    QList<DBShoukai::UserRow> users;
    for (const QJsonValue& v : shoukai.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = v.toObject();
        users.append({QString::number(u.value(QStringLiteral("id")).toInt()),
            u.value(QStringLiteral("message")).toString(), textsOf(u.value(QStringLiteral("values")).toArray())});
    }
    return DBShoukai::replaceShoukai({textsOf(shoukai.value(QStringLiteral("titles")).toArray())},
               {textsOf(shoukai.value(QStringLiteral("labels")).toArray())}, users)
        == 1
        || fail("cannot write the results");
}

// The work categories and every employee's shifts: the pattern's days from
// the Sunday on or before today, as the Velto service hands them out.
bool writeShifts(const DemoData& demo, const QJsonObject& data)
{
    QList<DBKinmuKubun::Kinku> kinkus;
    for (const QJsonValue& v : data.value(QStringLiteral("kinkus")).toArray()) {
        const QJsonObject k = v.toObject();
        kinkus.append({k.value(QStringLiteral("code")).toInt(), k.value(QStringLiteral("name")).toString(),
            k.value(QStringLiteral("name_s")).toString(), k.value(QStringLiteral("holiday")).toBool() ? 1 : 0});
    }
    if (!kinkus.isEmpty() && !DBKinmuKubun::replaceAllKinku(kinkus))
        return fail("cannot write the work categories");
    const QJsonArray pattern = data.value(QStringLiteral("shift_pattern")).toArray();
    if (pattern.isEmpty())
        return true;
    const QDate today = HxClock::now().date();
    const QDate first = today.addDays(-(today.dayOfWeek() % 7));
    QList<DBShift::ShiftRow> shifts;
    for (const DemoEmployee& e : demo.employees())
        for (int i = 0; i < data.value(QStringLiteral("shift_days")).toInt(42); ++i)
            shifts.append({QString::number(e.id),
                int(QDateTime(first.addDays(i), QTime(0, 0)).toSecsSinceEpoch()),
                pattern.at(i % pattern.size()).toInt()});
    return DBShift::replaceShifts(shifts, int(HxClock::currentSecs())) || fail("cannot write the shifts");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A USB memory for the communication screens: mounted, with its data files,
// and the result the read program reports.
bool writeUsbMemory(const QJsonObject& usb)
{
    if (usb.isEmpty())
        return true;
    const QString root = HxRoot::root();
    const QString device = usb.value(QStringLiteral("device")).toString();
    bool ok = writeFile(root + QStringLiteral("/sim/mount"),
        QStringLiteral("%1 on /mnt/usbmemA type vfat (rw)\n").arg(device).toUtf8());
    for (const QJsonValue& f : usb.value(QStringLiteral("files")).toArray()) {
        // Plain names only: nothing of the file may land outside the memory.
        const QString name = f.toString();
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            return fail("a USB memory file name is not a plain name");
        ok = ok
            && writeFile(root + QStringLiteral("/mnt/usbmemA/") + name,
                QByteArrayLiteral("<?xml version=\"1.0\"?><demo/>\n"));
    }
    ok = ok
        && writeFile(root + QStringLiteral("/sim/hvx_usb_readUsb.out"),
            QByteArray::number(usb.value(QStringLiteral("read_mask")).toInt()) + '\n');
    return ok || fail("cannot write the USB memory");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: HX_ROOT=<root> hx_demodata <demo.json>\n");
        return 2;
    }
    HxRoot::init();
    if (HxRoot::root().isEmpty()) {
        std::fprintf(stderr,
            "hx_demodata: HX_ROOT must name the simulator's root, never the terminal's own\n");
        return 2;
    }
    DemoData demo;
    QString why;
    if (!demo.load(QString::fromLocal8Bit(argv[1]), &why)) {
        std::fprintf(stderr, "hx_demodata: %s\n", qPrintable(why));
        return 1;
    }
    const QJsonObject data = demo.document().value(QStringLiteral("data")).toObject();
    const QJsonObject terminal = demo.document().value(QStringLiteral("terminal")).toObject();
    const bool ok = writeEmployees(demo)
        && writeGroups(data.value(QStringLiteral("groups")).toArray()) && writeMasterCard(demo)
        && writePanel(data.value(QStringLiteral("panels")).toArray())
        && writeSettings(data.value(QStringLiteral("settings")).toArray(),
            terminal.value(QStringLiteral("settings")).toArray())
        && writeAlerts(terminal.value(QStringLiteral("alerts")).toArray())
        && writeStamps(demo, terminal.value(QStringLiteral("stamps")).toArray())
        && writeResults(data.value(QStringLiteral("shoukai")).toObject()) && writeShifts(demo, data)
        && writeUsbMemory(terminal.value(QStringLiteral("usb_memory")).toObject());
    if (!ok)
        return 1;
    std::printf("Demo data: %d employees, IC master card, stamp panel, alerts, recent stamps, "
                "results, shifts\n",
        int(demo.employees().size()));
    return 0;
}
