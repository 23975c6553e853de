#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The editor of one lunch-box setting (page 31). An order window may not run
// past midnight; the ticket layout's editor shows the layout chosen on the
// keypad before it is stored.
class Form4Settei3Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei3Shosai(QObject* parent, QString itemId);
    ~Form4Settei3Shosai() override;

protected:
    QString getTitle(QString id) override;
    void trySaveAndMove() override;
    void saveBentoOpenedTime();

private:
    void store();
};
