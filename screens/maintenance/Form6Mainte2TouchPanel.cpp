#include "Form6Mainte2TouchPanel.h"

#include "Heartbeat.h"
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
    : MaintenanceStartPage(parent)
{
    DBG_LOG << "ctor.";
    openPage(QStringLiteral("タッチパネル調整"), 58, mode);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte2TouchPanel::clickMyLabel);
    updateScreenNew();
}

Form6Mainte2TouchPanel::~Form6Mainte2TouchPanel()
{
    DBG_LOG << "dest.";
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

void Form6Mainte2TouchPanel::startPressed()
{
    runCommand();
}

void Form6Mainte2TouchPanel::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active:" << (active ? "true" : "false") << "id:" << id;
    // Touches while inactive are ignored: the page shows no box of its own.
    handleClick(label, id);
}
