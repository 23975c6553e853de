#pragma once

#include "MaintenanceStartPage.h"

// The factory reset (page 59): after a confirmation of the delete kind it
// runs the platform's restore program, bounded, and brings the running
// application in line: the web server restarted, the network set up anew
// and the clock screen's settings reloaded. A restore that fails or outlives
// its bound changes nothing here and says so; one that outlives it is left to
// finish, and none starts while a restore or transfer still runs.
class Form6Mainte3Initialize : public MaintenanceStartPage
{
    Q_OBJECT
public:
    static constexpr int RestoreWaitMs = 30000;

    Form6Mainte3Initialize(QObject* parent, MenuModes::MenuMode mode);
    ~Form6Mainte3Initialize() override;

    // Tests shorten the bound; 0 restores it.
    static void setRestoreWaitMs(int ms);

    void tryRunCommand();
    void runCommand();

protected:
    bool refuseBesideRunningProgram();
    void startPressed() override;
    void popupClicked(const QString& id) override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;
};
