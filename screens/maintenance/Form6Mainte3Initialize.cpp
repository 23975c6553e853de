#include "Form6Mainte3Initialize.h"

#include "BoundedProgram.h"
#include "Heartbeat.h"
#include "MaintenancePage.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"

namespace
{

int g_waitMs = Form6Mainte3Initialize::RestoreWaitMs;

} // namespace

void Form6Mainte3Initialize::setRestoreWaitMs(int ms)
{
    g_waitMs = ms > 0 ? ms : RestoreWaitMs;
}

Form6Mainte3Initialize::Form6Mainte3Initialize(QObject* parent, MenuModes::MenuMode mode)
    : MaintenanceStartPage(parent)
{
    DBG_LOG << "ctor.";
    openPage(QStringLiteral("製造出荷時設定"), 59, mode);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte3Initialize::clickMyLabel);
    updateScreenNew();
}

Form6Mainte3Initialize::~Form6Mainte3Initialize()
{
    DBG_LOG << "dest.";
}

// A transfer or restore that outlived its bound still writes: no restore
// starts beside it.
bool Form6Mainte3Initialize::refuseBesideRunningProgram()
{
    if (!BoundedProgram::stillRunning())
        return false;
    IFO_LOG << "前回の処理が実行中";
    showError(QStringLiteral("前回の処理がまだ終わっていません。"), QString());
    return true;
}

void Form6Mainte3Initialize::tryRunCommand()
{
    if (refuseBesideRunningProgram())
        return;
    // Everything is lost: the box of the delete kind, whose button deletes.
    showYesNo(QStringLiteral("現在のデータがすべて失われます"),
        QStringLiteral("製造出荷時設定に戻しますか"), true);
}

void Form6Mainte3Initialize::runCommand()
{
    if (refuseBesideRunningProgram())
        return;
    CommandResult r;
    {
        // The page waits up to its bound; a restore that outlives it is left
        // to finish (stopped halfway it would leave the data half restored),
        // and no other restore or transfer starts until it has ended.
        HeartbeatPass pass;
        r = BoundedProgram::runWaiting(QStringLiteral("/HVX/bin/hvx_restore"), {}, g_waitMs);
    }
    selftick.fetch_add(1);
    if (!MaintenancePage::logOutcome(r, false)) {
        showError(QStringLiteral("製造出荷時設定に失敗しました。"), QString());
        return;
    }
    QString second;
    {
        // The network programs wait up to their own bounds.
        HeartbeatPass pass;
        NetworkManager::resetWebServer();
        if (!NetworkManager::setNetwork()) {
            DBG_LOG << "ネットワーク設定失敗のため停止";
            NetworkManager::downNetwork();
            second = QStringLiteral("ネットワークを設定できませんでした");
        } else {
            DBG_LOG << "OK";
        }
    }
    selftick.fetch_add(1);
    applySettings();
    showInfo(QStringLiteral("製造出荷時設定を反映しました。"), second);
}

void Form6Mainte3Initialize::startPressed()
{
    tryRunCommand();
}

void Form6Mainte3Initialize::popupClicked(const QString& id)
{
    if (id == QLatin1String("Pop_Del")) {
        activate();
        runCommand();
    } else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err")) {
        activate();
        updateScreenNew();
    } else if (id == QLatin1String("Pop_Info")) {
        activate();
        moveToBack();
    }
}

void Form6Mainte3Initialize::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active:" << (active ? "true" : "false") << "id:" << id;
    handleClick(label, id);
}
