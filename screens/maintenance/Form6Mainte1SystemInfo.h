#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "PageSwitchboard.h"

// The system information page (page 57): what a service technician needs to
// identify the terminal, read afresh at every drawing: mode, version, serial
// number, MAC addresses, reader, finger unit and wireless module versions,
// and in Cloud and Velto mode the client key, shown by its last four
// characters only. Back returns to the settings top menu.
class Form6Mainte1SystemInfo : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form6Mainte1SystemInfo(QObject* parent, MenuModes::MenuMode mode);
    ~Form6Mainte1SystemInfo() override;

protected:
    QString getTitle(QString key) override;
    void setForeground() override;
    void moveToBack() override;
    virtual void updateScreenNew();

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;
};
