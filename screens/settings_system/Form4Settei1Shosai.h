#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The editor of one entry of system settings 1 (page 26). Before it stores,
// a day-change time is checked against the other one and the allowed
// difference, a mode band against the other mode's band, and the
// clock-in-disabled band for running past midnight; every refusal sounds the
// NG beep and shows its message, and the editor stays with the entry kept.
class Form4Settei1Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei1Shosai(QObject* parent, QString itemId);
    ~Form4Settei1Shosai() override;

protected:
    QString getTitle(QString id) override;
    void trySaveAndMove() override;

    void saveValueHigawariJikoku();
    void saveValueSyutaikinModeJikoku();
    void saveShukinMukou();

private:
    void store();
    int storedValue(const QString& name);
};
