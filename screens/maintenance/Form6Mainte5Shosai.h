#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The wireless module's firmware update (page 63): Start warns that the
// screen goes dark for minutes; its box's button starts the updater and ends
// the application, which the platform brings back.
class Form6Mainte5Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form6Mainte5Shosai(QObject* parent, QString id);
    ~Form6Mainte5Shosai() override;

protected:
    QString getTitle(QString id) override;
};
