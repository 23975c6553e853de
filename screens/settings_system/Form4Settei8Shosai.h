#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The editor of one entry of system settings 3 (page 45). The reboot band is
// stored in minutes and edited in whole hours; its editor shows the reboot
// time in force, this terminal's offset included.
class Form4Settei8Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei8Shosai(QObject* parent, QString itemId);
    ~Form4Settei8Shosai() override;

protected:
    QString getTitle(QString id) override;
    void trySaveAndMove() override;
};
