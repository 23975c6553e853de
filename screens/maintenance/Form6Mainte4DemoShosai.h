#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The demo setting editor (page 61): one setting of the demo list on its
// keypad; Enter stores it within its range and returns to the list.
class Form6Mainte4DemoShosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form6Mainte4DemoShosai(QObject* parent, QString id);
    ~Form6Mainte4DemoShosai() override;

protected:
    QString getTitle(QString id) override;
};
