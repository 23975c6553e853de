#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "PageSwitchboard.h"

// A maintenance page with one Start key over the maintenance background
// (calibration, factory reset): the page is its title and the keypad, Back
// and Cancel return to the maintenance list (page 24), Start runs the page's
// own step. A subclass's constructor calls openPage(); its clickMyLabel slot
// hands the touches to handleClick().
class MaintenanceStartPage : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    explicit MaintenanceStartPage(QObject* parent);
    ~MaintenanceStartPage() override;

protected:
    // Sets the page up and draws it: title, page code, access level, keypad.
    void openPage(const QString& pageTitle, int code, MenuModes::MenuMode mode);

    QString getTitle(QString key) override;
    void loadData() override;
    void moveToBack() override;
    virtual void updateScreenNew();

    // Back, Cancel and Start while the page is active; any other touch (the
    // answer of a box the page showed) goes to popupClicked().
    void handleClick(MyLabel* label, const QString& id);
    virtual void startPressed() = 0;
    virtual void popupClicked(const QString& id);
};
