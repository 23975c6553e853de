#include "Form6Mainte2TouchPanel.h"

#include "BeepModule.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "Keypad.h"
#include "MaintenancePage.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

int g_waitMs = Form6Mainte2TouchPanel::CalibrationWaitMs;

} // namespace

void Form6Mainte2TouchPanel::setCalibrationWaitMs(int ms)
{
    g_waitMs = ms > 0 ? ms : CalibrationWaitMs;
}

Form6Mainte2TouchPanel::Form6Mainte2TouchPanel(QObject* parent, MenuModes::MenuMode mode)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    title = QStringLiteral("タッチパネル調整");
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = 58;
    parentPageCode = 24;
    Form4Settei0MenuBase::StaticMenuMode = mode;
    loadData();
    keypad = new Keypad(this, 492, 155, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte2TouchPanel::clickMyLabel);
    updateScreenNew();
}

Form6Mainte2TouchPanel::~Form6Mainte2TouchPanel()
{
    DBG_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form6Mainte2TouchPanel::getTitle(QString)
{
    return title;
}

void Form6Mainte2TouchPanel::loadData()
{
    loadDataManual(title, &keyType);
}

void Form6Mainte2TouchPanel::updateScreenNew()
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

void Form6Mainte2TouchPanel::moveToBack()
{
    if (PageSwitchboard* b = switchboard())
        b->moveToMenu(24, this, Form4Settei0MenuBase::StaticMenuMode);
}

void Form6Mainte2TouchPanel::runCommand()
{
    CommandResult r;
    {
        // The calibration owns the display and the panel; the watchdog is
        // told to wait, and the program is stopped at its bound.
        HeartbeatPass pass;
        r = CommandRunner::run(QStringLiteral("ts_calibrate"), {}, g_waitMs);
    }
    selftick.fetch_add(1);
    MaintenancePage::logOutcome(r);
    updateScreenNew();
}

void Form6Mainte2TouchPanel::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active:" << (active ? "true" : "false") << "id:" << id;
    if (!label || !active)
        return;
    if (id == QLatin1String("_BG_Back")) {
        BeepModule::playTouchOK();
        moveToBack();
    } else if (id == QLatin1String("Cancel")) {
        moveToBack();
    } else if (id == QLatin1String("Start")) {
        runCommand();
    }
}
