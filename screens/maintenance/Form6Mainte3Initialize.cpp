#include "Form6Mainte3Initialize.h"

#include "BeepModule.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "Keypad.h"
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
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    title = QStringLiteral("製造出荷時設定");
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = 59;
    parentPageCode = 24;
    Form4Settei0MenuBase::StaticMenuMode = mode;
    loadData();
    keypad = new Keypad(this, 492, 155, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte3Initialize::clickMyLabel);
    updateScreenNew();
}

Form6Mainte3Initialize::~Form6Mainte3Initialize()
{
    DBG_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form6Mainte3Initialize::getTitle(QString)
{
    return title;
}

void Form6Mainte3Initialize::loadData()
{
    loadDataManual(title, &keyType);
}

void Form6Mainte3Initialize::updateScreenNew()
{
    activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    MaintenancePage::drawTitle(myLabel, &item, title);
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void Form6Mainte3Initialize::moveToBack()
{
    if (PageSwitchboard* b = switchboard())
        b->moveToMenu(24, this, Form4Settei0MenuBase::StaticMenuMode);
}

void Form6Mainte3Initialize::tryRunCommand()
{
    // Everything is lost: the box of the delete kind, whose button deletes.
    showYesNo(QStringLiteral("現在のデータがすべて失われます"),
        QStringLiteral("製造出荷時設定に戻しますか"), true);
}

void Form6Mainte3Initialize::runCommand()
{
    CommandResult r;
    {
        // Bounded, so a retry never overlaps a restore that still runs.
        HeartbeatPass pass;
        r = CommandRunner::run(QStringLiteral("/HVX/bin/hvx_restore"), {}, g_waitMs);
    }
    selftick.fetch_add(1);
    if (!MaintenancePage::logOutcome(r)) {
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

void Form6Mainte3Initialize::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active:" << (active ? "true" : "false") << "id:" << id;
    if (!label)
        return;
    if (active) {
        if (id == QLatin1String("_BG_Back")) {
            BeepModule::playTouchOK();
            moveToBack();
        } else if (id == QLatin1String("Cancel")) {
            moveToBack();
        } else if (id == QLatin1String("Start")) {
            tryRunCommand();
        }
        return;
    }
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
