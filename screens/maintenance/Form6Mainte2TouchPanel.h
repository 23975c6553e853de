#pragma once

#include "MaintenanceStartPage.h"

// The touch panel calibration (page 58): Start hands the display and the
// panel to the calibration program for at most its bound, then draws the
// page again; the outcome goes to the log only.
class Form6Mainte2TouchPanel : public MaintenanceStartPage
{
    Q_OBJECT
public:
    static constexpr int CalibrationWaitMs = 30000;

    Form6Mainte2TouchPanel(QObject* parent, MenuModes::MenuMode mode);
    ~Form6Mainte2TouchPanel() override;

    // Tests shorten the bound; 0 restores it.
    static void setCalibrationWaitMs(int ms);

    void runCommand();

protected:
    void startPressed() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;
};
