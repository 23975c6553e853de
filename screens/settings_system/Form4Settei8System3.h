#pragma once

#include "Form4Settei0MenuBase.h"

// System settings 3 (page 44): the interval notice and its time, the stamp
// display, the daily reboot and its hour. The time and the hour are greyed
// while their switch is off; the switches are read when the page is built,
// so a saved switch shows on the page the editor returns to.
class Form4Settei8System3 : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei8System3(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei8System3() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setItems(QString selectedId) override;
    void loadData();
    bool isEnabledItem(QString id);

private:
    bool intervalOn = false;
    bool rebootOn = false;
};
