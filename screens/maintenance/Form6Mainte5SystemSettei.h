#pragma once

#include "MaintenanceListPage.h"

// The maintenance list (page 62): the wireless module's firmware update,
// open only while the module does not report the expected version.
class Form6Mainte5SystemSettei : public MaintenanceListPage
{
    Q_OBJECT
public:
    Form6Mainte5SystemSettei(QObject* parent, MenuMode mode);
    ~Form6Mainte5SystemSettei() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    bool isEnabledItem(QString id) override;
};
