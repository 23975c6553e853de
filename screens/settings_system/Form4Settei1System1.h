#pragma once

#include "Form4Settei0MenuBase.h"

// System settings 1 (page 25): the day-change times of the stamp kinds, the
// clock-in and clock-out mode bands, the clock-in-disabled band, the clock
// screen's look, touch priority, the return times and the stamp error
// handling. Velto mode offers no day-change times and no error handling.
// An entry's value opens its editor (page 26).
class Form4Settei1System1 : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei1System1(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei1System1() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void createItemsForBasic();
    void createItemsForVelto();
};
