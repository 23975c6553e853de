#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The editor of one inquiry or print setting (page 33). The inquiry days may
// never go below the correction range, nor the correction range above the
// inquiry days: each is checked against the other's stored value.
class Form4Settei4Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei4Shosai(QObject* parent, QString itemId);
    ~Form4Settei4Shosai() override;

protected:
    QString getTitle(QString id) override;
    void trySaveAndMove() override;
    void saveValueSyokaiData();
    void saveValueSyuseiData();

private:
    void saveAgainstTheOther();
    void store();
};
