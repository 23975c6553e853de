#pragma once

#include "Form4Settei0MenuBase.h"

#include <QMap>

// The inquiry and print settings (page 32): which inquiries employees may
// use, whether each result may be printed, and the days of the inquiry and
// correction functions. A print entry is greyed while its inquiry is off;
// the switches are read when the page is built. Velto mode offers the stamp
// inquiries and no day counts. An entry's value opens its editor (page 33).
class Form4Settei4SyokaiInsatsu : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei4SyokaiInsatsu(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei4SyokaiInsatsu() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void createItemsForBasic();
    void createItemsForVelto();
    void setItems(QString selectedId) override;
    void loadDataSyokaiInsatsu();
    bool isEnabledItem(QString id);

private:
    // The inquiry switches by name, on only at exactly 1.
    QMap<QString, bool> inquiryOn;
};
