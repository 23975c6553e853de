#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "PageSwitchboard.h"

// The factory reset (page 59): after a confirmation of the delete kind it
// runs the platform's restore program, bounded, and brings the running
// application in line: the web server restarted, the network set up anew
// and the clock screen's settings reloaded. A restore that fails or outlives
// its bound changes nothing here and says so.
class Form6Mainte3Initialize : public Form4Settei0ShosaiBase2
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
    QString getTitle(QString key) override;
    void loadData() override;
    void moveToBack() override;
    virtual void updateScreenNew();

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;
};
