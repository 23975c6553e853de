#pragma once

#include "MaintenanceListPage.h"

// The demo settings (page 60): the demo mode, the intrusion alert demo, the
// stress alert employee and the screenshot area. The two demo-only rows are
// open only while the demo mode is set; each row opens its editor (61).
class Form6Mainte4DemoMenu : public MaintenanceListPage
{
    Q_OBJECT
public:
    Form6Mainte4DemoMenu(QObject* parent, MenuMode mode);
    ~Form6Mainte4DemoMenu() override;

    static QString GetTitle(QString id);
    void loadDataDemoMode();
    bool isEnabledItem(QString id) override;

protected:
    QString getTitle(QString id) override;
    void createItems() override;

private:
    bool demo = false;
};
