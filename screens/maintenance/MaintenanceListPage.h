#pragma once

#include "Form4Settei0MenuBase.h"

// What the lists under the maintenance menu (demo settings, page 60, and the
// maintenance list, page 62) share: the maintenance explanations, rows that
// the page opens or closes one by one, and the back button, which takes no
// touch while a box is up.
class MaintenanceListPage : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    MaintenanceListPage(QObject* parent, MenuMode mode);
    ~MaintenanceListPage() override;

    // Whether the row may be opened now.
    virtual bool isEnabledItem(QString id) = 0;

protected:
    void setItems(QString selectedId) override;
    void setBgBackButton() override;
};
