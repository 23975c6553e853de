#include "Form5Kanri3Shosai.h"

#include "AdminDetailRules.h"
#include "BeepModule.h"
#include "DBSetting.h"
#include "Form5Kanri3Other.h"
#include "MyDebug.h"
#include "NetworkManager.h"

Form5Kanri3Shosai::Form5Kanri3Shosai(QObject* parent, QString id)
    : Form5KanriShosai(parent, id, 51, 50)
{
    setUp();
}

QString Form5Kanri3Shosai::getTitle(QString id)
{
    return Form5Kanri3Other::GetTitle(id);
}

bool Form5Kanri3Shosai::saveItem()
{
    const bool ok = AdminDetailRules::isDayChangeRange(pageCode, itemId)
        ? saveValueShutaikinHigawariJikokusaHanni()
        : saveData();
    // The web server is restarted on the port only once it is stored; its
    // outcome is not this page's to report.
    if (ok && AdminDetailRules::restartsWebServer(pageCode, itemId))
        NetworkManager::resetWebServer();
    return ok;
}

bool Form5Kanri3Shosai::saveValueShutaikinHigawariJikokusaHanni()
{
    int shukkin = 0;
    int taikin = 0;
    const bool read = DBSetting::getSetting(QStringLiteral("出勤日替時刻"), &shukkin)
        && DBSetting::getSetting(QStringLiteral("退勤日替時刻"), &taikin);
    // The two times as they stand must fit in the range, or the system
    // settings would hold a difference their own editor refuses.
    if (read && !AdminDetailRules::rangeFits(values.value(0, -1), shukkin, taikin)) {
        BeepModule::playTouchNG();
        DBG_LOG << QStringLiteral("出勤日替時刻: %1 退勤日替時刻: %2").arg(shukkin).arg(taikin);
        return false;
    }
    return saveData();
}
