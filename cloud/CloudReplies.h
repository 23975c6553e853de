#pragma once

#include "DBAlert.h"
#include "DBBulletin.h"
#include "DBKinmuKubun.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "SoapReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// What the Cloud client reads out of the replies of the cloud attendance
// service, one function per operation, without touching the store: each
// gives the records of the reply in the form the store's replace operation
// takes, and the reader's verdict (SoapReader: whole, result 0). The client
// stores the records only when the reader accepted the reply.
namespace CloudReplies
{

template <class T> struct Reply {
    SoapReader reader;
    T records;
};

// One entry of the update check: a data kind and the service's update time.
struct UpdateTime {
    int kind = -1;
    int updateTime = -1; // time_t
};

// A local "yyyy-MM-dd hh:mm:ss" as time_t; -1 when it is not a valid date
// and time (a missing blank or number, month 13, hour 24).
qint64 parseUpdateTime(const QString& text);

// A shift day "yyyyMMdd" as the time_t of 00:00 UTC of that day, whatever the
// local time zone; -1 when it is not a valid date.
qint64 parseShiftDate(const QString& text);

Reply<QList<UpdateTime>> updateTimes(const QByteArray& xml);
// Employee rows for DBMaster::setUser2/setCard2: id, name, group, card id
// ("CLEAR" for none), `registered` ("yyyyMMddhhmmss").
Reply<QList<QStringList>> users(const QByteArray& xml, const QString& registered);
Reply<QList<DBMaster::Group>> groups(const QByteArray& xml);
Reply<QList<DBPanel::PanelButton>> panels(const QByteArray& xml);
// chime_output and chime_output_seconds by Japanese name, the chime slots by
// the service's names.
Reply<QList<DBSetting::Downloaded>> chimes(const QByteArray& xml);
Reply<QList<DBShift::ShiftRow>> shifts(QIODevice* device);
Reply<QList<DBKinmuKubun::Kinku>> kinkus(const QByteArray& xml);

struct Shoukai {
    QList<QList<QString>> titles;
    QList<QList<QString>> labels;
    QList<DBShoukai::UserRow> users;
};
Reply<Shoukai> shoukai(const QByteArray& xml);
Reply<DBBulletin::Bulletin> bulletin(const QByteArray& xml);
// Operation settings by item key; terminal-only keys (DBSetting::localItems)
// are left out.
Reply<QList<DBSetting::Downloaded>> settings(const QByteArray& xml);
Reply<QList<DBSetting::Downloaded>> commCycle(const QByteArray& xml);
Reply<QList<DBAlert::Received>> alerts(const QByteArray& xml);

struct Firmware {
    QString version;
    int size = 0;
    QString hash;
};
Reply<Firmware> firmwareVersion(const QByteArray& xml);

// Token reply: the seed.
Reply<QString> tokenSeed(const QByteArray& xml);

} // namespace CloudReplies
